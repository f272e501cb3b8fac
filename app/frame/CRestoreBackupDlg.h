#pragma once
// CRestoreBackupDlg: the choice of the parts of a backup or a restore. Only the parts that exist can be
// chosen (in a restore, those the backup file holds), and OK needs at least one ticked part.

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QPushButton;

class CRestoreBackupDlg : public QDialog {
public:
    static constexpr std::uint32_t kTemplate = 2012;
    static constexpr std::uint32_t kTemplates = 45300, kFieldLists = 45301, kReturnAddress = 45302,
                                   kAppSettings = 45303, kLabelTypes = 45304, kOk = 45305, kCancel = 45306;
    static constexpr std::uint32_t kCaptionBackup = 15701, kCaptionRestore = 15702;

    explicit CRestoreBackupDlg(QWidget* parent = nullptr);
    ~CRestoreBackupDlg() override;

    // IDOK 1 or IDCANCEL 2.
    int DoModal();
    void OnInitDialog();
    void OnItemClicked();
    void OnClickedOk();
    void OnClickedCancel();

    // The ticked parts as the backup's bit mask (bit 0 templates ... bit 4 label types).
    std::uint32_t SelectedParts() const;
    // Sets the five values from a parts mask.
    void SetParts(std::uint32_t parts);

    int m_bTemplates = 0;
    int m_bFieldLists = 0;
    int m_bReturnAddress = 0;
    int m_bAppSettings = 0;
    int m_bLabelTypes = 0;
    int m_nMode = 0; // 1 backup, anything else restore

private:
    void DoDataExchange(bool save);
    QCheckBox* box(std::uint32_t id) const;
    QPushButton* ok_ = nullptr;
};
