#pragma once
// CTabPage: the base of every property page. A page edits the record it was given; its dialog asks it to
// fall back to its defaults (message 1074) and to apply its values on OK (message 1075, -1 refuses).

#include <QWidget>

#include <vector>

class CTabPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultRequest = 1074;
    static constexpr int kApplyRequest = 1075;
    static constexpr int kRefuse = -1;

    explicit CTabPage(QWidget* parent = nullptr);

    // Once, when the dialog lays the page out. TRUE leaves the focus to the dialog.
    virtual bool OnInitDialog() { return true; }
    // FALSE when the page put the focus on its first field itself.
    virtual bool SetInitialFocus() { return true; }
    // The answer of the page to a dialog message (1074, 1075); 0 for others.
    int SendMessage(int message);
    virtual int OnDefaultRequest() { return 0; }
    virtual int OnApplyRequest() { return 0; }

    // The barcode page: whether its data is longer than its symbology allows, and its symbology's list
    // index (-1 for other pages).
    virtual bool IsDataTooLong() const { return false; }
    virtual int SymbologyIndex() const { return -1; }
    // The font page: its text-format controls follow whether the barcode prints readable text.
    virtual void EnableTextFormatControls(bool) {}

    // The page's controls that take the focus, in tab order.
    std::vector<QWidget*> CollectTabItems() const;

    bool initialized() const { return initialized_; }
    void initializeOnce();

    // The host dialog ends with this result (the page's own OK and Cancel).
    void endHost(int result);

private:
    bool initialized_ = false;
};
