#pragma once
// The progress window of the database search: Cancel ends it (logged as the user's), and the search ends it
// through closeRequest when it is done.

#include <QDialog>

class DBSearchProgressDlg : public QDialog {
public:
    static constexpr int kTemplate = 2005;
    explicit DBSearchProgressDlg(QWidget* parent = nullptr);
    ~DBSearchProgressDlg() override;
    // The search's close request: ends the window as Cancel does, without the user's log line.
    void closeRequest() { reject(); }

private:
    void OnCancel();
};
