#pragma once
// The started application with its frame shown and the view at 100 %, and menu choices made as the user
// makes them: one dispatch, one undo group.

#include "LabelTestSupport.h"

#include "app/commands/CCommandHistory.h"

#include <QApplication>

namespace frametest {

class ViewEditTest : public LabelAppTest {
protected:
    void SetUp() override {
        LabelAppTest::SetUp();
        if (HasFatalFailure())
            return; // the application did not start: nothing below may run
        frame->show();
        QApplication::processEvents();
        ASSERT_TRUE(app().router().execute(CKBXView::kZoomFirstCommand + 3)); // 100 %
        view->renderBuffer();
    }
    bool choose(std::uint32_t id) {
        CCommandHistory* history = document->GetCommandHistory();
        history->BeginGroup();
        const bool done = app().router().execute(id);
        history->EndGroup();
        return done;
    }
    bool enabled(std::uint32_t id) const { return app().router().update(id).enabled(); }
    bool checked(std::uint32_t id) const { return app().router().update(id).checked(); }
    std::uint32_t undoCount() const { return document->GetCommandHistory()->GetUndoCount(); }
};

} // namespace frametest
