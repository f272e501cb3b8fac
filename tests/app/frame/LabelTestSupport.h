#pragma once
// The started application with its label document, frame and view in a private root, scripted boxes and
// file dialogs, and objects made through the application's creators.

#include "FrameTestSupport.h"

#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelManager.h"
#include "Models/core/Label/LabelObject/KbxLabelObjectDidovav.h"
#include "TempRoot.h"
#include "app/frame/CKBXDoc.h"
#include "app/frame/CKBXView.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/FileDialogs.h"
#include "app/frame/ModelPath.h"
#include "app/render/CWinLabelObject.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>

namespace frametest {

// An object of the kind over (x, y, w, h) in label units; drawing objects take their shape (1 line, 2
// rectangle, 3 ellipse).
inline RefPtr<LabelObject> makeObject(std::int32_t kind, float x, float y, float w, float h,
                                      std::int32_t shape = 2) {
    return LabelObjectDidovav::objectCreate({x, y}, {x + w, y + h}, u"",
                                            kind == LabelObjectKind::Illust ? &shape : nullptr, kind);
}

class LabelAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        setFilePromptProvider([this](QWidget*, std::u16string& path, bool, const QString& filter) {
            ++promptsShown;
            promptFilter = filter;
            if (prompts.empty())
                return false;
            path = prompts.front();
            prompts.pop_front();
            return true;
        });
        // The application object outlives each test's start: a label chosen in an earlier test's Label > New
        // would be this test's first label, which a started program takes from its defaults.
        app().NewLabelParams = {};
        ASSERT_TRUE(app().InitInstance());
        frame = dynamic_cast<CMainFrame*>(app().GetMainWnd());
        ASSERT_NE(frame, nullptr);
        document = frame->labelDocument();
        ASSERT_NE(document, nullptr);
        view = frame->activeView();
        ASSERT_NE(view, nullptr);
        frame->splash().OnTimer(1);
    }
    void TearDown() override {
        app().ExitInstance();
        setFilePromptProvider({});
    }

    static Label* currentLabel() { return LabelManager::GetInstance()->getCurrentLabel(); }
    static AppSettingManager* settings() { return AppSettingManager::GetInstance(); }
    static FloatPair positionOf(LabelObject* object) {
        FloatPair p;
        if (CWinLabelObject* drawing = CWinLabelObject::from(object))
            drawing->GetPosition(p, 1.0f);
        return p;
    }
    std::filesystem::path documentsFolder() const {
        std::u16string documents;
        getDocumentsFolder(documents);
        const std::filesystem::path folder = nativePathOf(documents);
        std::filesystem::create_directories(folder);
        return folder;
    }

    kbxtest::TempRoot root;
    BoxScript boxes;
    std::deque<std::u16string> prompts;
    int promptsShown = 0;
    QString promptFilter; // the filter text of the last file prompt
    CMainFrame* frame = nullptr;
    CKBXDoc* document = nullptr;
    CKBXView* view = nullptr;
};

} // namespace frametest
