// Keys as a user presses them, sent as key events to the widget that has the focus, where Qt delivers them
// (shortcuts included): every key of the main accelerator table reaches its command; the undo and redo keys
// undo and redo, from the view and from the in-place editor; Escape ends the in-place editing and types
// nothing.

#include "ViewEditSupport.h"

#include "app/commands/EditCommands.h"
#include "app/frame/Accelerators.h"
#include "app/frame/CEditInputWnd.h"
#include "app/render/CWinTextLabelObject.h"

#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using frametest::makeObject;
using frametest::ViewEditTest;

namespace {

class KeyboardTest : public ViewEditTest {
protected:
    void SetUp() override {
        ViewEditTest::SetUp();
        if (HasFatalFailure())
            return;
        frame->activateWindow();
        QApplication::setActiveWindow(frame);
        QApplication::processEvents();
    }
    // A key pressed and released on the widget; the shortcut map sees it first, as it does for typed keys.
    // With updateStates the command states are brought up to date first, as the idle update does before a
    // user can press.
    void press(QWidget* focus, QKeyCombination key, bool updateStates = false) {
        if (updateStates)
            frame->updateCommandStates();
        focus->setFocus();
        QTest::keyClick(focus, key.key(), key.keyboardModifiers());
        QApplication::processEvents();
    }
    // A rectangle moved by one undo step from x = 150 to x = 160.
    LabelObject* movedRectangle() {
        RefPtr<LabelObject> object = makeObject(LabelObjectKind::Illust, 150, 150, 20, 20, 2);
        EXPECT_EQ(document->InsertObject(object.get(), -1, true), 1);
        RefPtr<CCommand> move =
            RefPtr<CCommand>::adopt(new CCmdMove(document, object.get(), 160, 150, 1.0f, 1));
        CCommandHistory* history = document->GetCommandHistory();
        history->BeginGroup();
        history->AddCommand(move.get());
        history->EndGroup();
        return object.get();
    }
    CEditInputWnd* editText(const char16_t* text) {
        RefPtr<LabelObject> object = makeObject(LabelObjectKind::Text, 10, 10, 200, 60);
        auto* t = dynamic_cast<CWinTextLabelObject*>(object.get());
        t->text.initialize(text);
        t->UpdateContents();
        EXPECT_EQ(document->InsertObject(object.get(), -1, true), 1);
        edited = t;
        EXPECT_EQ(view->EditTextObject(object.get()), 1);
        CEditInputWnd* editor = view->inPlaceEditorWindow();
        EXPECT_TRUE(editor && editor->isVisible());
        return editor;
    }
    std::u16string modelText() const { return edited->text.getText() ? edited->text.getText() : u""; }

    CWinTextLabelObject* edited = nullptr;
};

// Every key of the table triggers its command's action when pressed in the view. The actions' own handlers
// are held back, so that no dialog opens: what is shown is that Qt delivers the key to the command.
TEST_F(KeyboardTest, EveryAcceleratorReachesItsCommandFromTheView) {
    for (const Accelerator& a : mainAccelerators()) {
        QAction* action = frame->commandAction(a.command);
        ASSERT_NE(action, nullptr) << a.command;
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
    }
    for (const Accelerator& a : mainAccelerators()) {
        QAction* action = frame->commandAction(a.command);
        action->setEnabled(true);
        QSignalSpy triggered(action, &QAction::triggered);
        press(view->viewport(), a.key);
        EXPECT_EQ(triggered.count(), 1)
            << "command " << a.command << ", key " << QKeySequence(a.key).toString().toStdString();
    }
}

TEST_F(KeyboardTest, TheUndoAndRedoKeysUndoAndRedoFromTheViewAndFromTheEditor) {
    struct Row {
        QKeyCombination undo;
        QKeyCombination redo;
    };
    const Row rows[] = {
        {Qt::CTRL | Qt::Key_Z, Qt::CTRL | Qt::Key_Y},
        {Qt::ALT | Qt::Key_Backspace, Qt::CTRL | Qt::Key_Y},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(QKeySequence(rows[i].undo).toString().toStdString());
        LabelObject* rectangle = movedRectangle();
        ASSERT_EQ(positionOf(rectangle).x, 160.0f);
        press(view->viewport(), rows[i].undo, true);
        EXPECT_EQ(positionOf(rectangle).x, 150.0f) << "the move undone";
        press(view->viewport(), rows[i].redo, true);
        EXPECT_EQ(positionOf(rectangle).x, 160.0f) << "and redone";

        CEditInputWnd* editor = editText(u"AB");
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("CD"));
        ASSERT_EQ(editor->plainText(), u"ABCD");
        press(editor, rows[i].undo, true);
        EXPECT_EQ(editor->plainText(), u"AB") << "the typing undone, no character deleted";
        press(editor, rows[i].redo, true);
        EXPECT_EQ(editor->plainText(), u"ABCD");
        view->EditTextObject(nullptr);
    }
}

TEST_F(KeyboardTest, EscapeEndsTheEditingKeepsTheTextAndTypesNothing) {
    CEditInputWnd* editor = editText(u"");
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("AB"));
    press(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible()) << "the editing ended";
    EXPECT_EQ(modelText(), u"AB");
    // Typing goes on in the editor opened again: nothing of the Escape is in the text.
    ASSERT_EQ(view->EditTextObject(edited), 1);
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("CD"));
    EXPECT_EQ(editor->plainText(), u"ABCD");
    view->EditTextObject(nullptr);
    EXPECT_EQ(modelText(), u"ABCD");
}

} // namespace
