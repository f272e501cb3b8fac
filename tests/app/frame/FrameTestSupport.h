#pragma once
// The test program's application object (one per process, made by main) and a scripted message-box provider.

#include "app/frame/CKBXApp.h"
#include "app/frame/MessageBoxes.h"

#include <QString>

#include <deque>
#include <vector>

namespace frametest {

struct ShownBox {
    QWidget* owner = nullptr;
    QString text;
    QString caption;
    std::uint32_t style = 0;
};

// Records every box and answers with the next scripted result (IDOK when the script is used up).
class ScriptedBoxes : public MessageBoxProvider {
public:
    std::vector<ShownBox>& shown;
    std::deque<int>& answers;
    ScriptedBoxes(std::vector<ShownBox>& s, std::deque<int>& a) : shown(s), answers(a) {}
    int show(QWidget* owner, const QString& text, const QString& caption, std::uint32_t style) override {
        shown.push_back({owner, text, caption, style});
        if (answers.empty())
            return mb::IDOK;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Installs a scripted provider for the life of the object.
class BoxScript {
public:
    BoxScript() { setMessageBoxProvider(std::make_unique<ScriptedBoxes>(shown, answers)); }
    ~BoxScript() { setMessageBoxProvider(nullptr); }
    std::vector<ShownBox> shown;
    std::deque<int> answers;
};

CKBXApp& app();

} // namespace frametest
