#pragma once
// CDNLWebsiteDlg: the confirmation before the maker's web page is opened, with the choice not to be asked
// again (kept only when the user confirms).

#include <QDialog>

#include <cstdint>

class QCheckBox;

class CDNLWebsiteDlg : public QDialog {
public:
    static constexpr std::uint32_t kTemplate = 2003, kCaption = 19991;
    static constexpr std::uint32_t kText = 45100, kDontShowAgain = 45101, kOk = 1, kCancel = 2;

    explicit CDNLWebsiteDlg(QWidget* parent = nullptr);

    // IDOK 1 or IDCANCEL 2.
    int DoModal();
    void OnInitDialog();
    void OnClickedOk();
    void OnClickedCancel();

    int m_bDontShowAgain = 0;

private:
    QCheckBox* check_ = nullptr;
};
