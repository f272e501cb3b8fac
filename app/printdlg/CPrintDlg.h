#pragma once
// CPrintDlg: the modal dialog every print run starts with. It lists the installed label printers (by the
// printer-model table), takes copies, density step, margin and, for the current series, the cut method;
// for a current-series printer it checks that the printer answers and sets its paper switches to the
// label's paper before closing. OK writes the choices to the settings and saves the printer in the profile.
//
// The print engine sets the current-series flag and the label-type code, shows the dialog (DoModal), and
// reads the printer name and the model code afterwards.

#include "app/printdlg/binding/PrinterModelTable.h"

#include <QDialog>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class Label;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class UpDownControl;

// One printer of the dialog's list.
struct PRN_ST {
    // List states, in the order the list shows them with a saved printer: 2, 1, 3, 4.
    static constexpr int kOnline = 1;
    static constexpr int kSavedOnline = 2;
    static constexpr int kSavedOffline = 3;
    static constexpr int kOffline = 4;

    std::u16string printerName;
    std::int32_t modelCode = kModelCodeNotLabelPrinter;
    int state = kOnline;
};

class CPrintDlg : public QDialog {
    Q_OBJECT
public:
    // Control ids, also the controls' object names.
    static constexpr int IDC_PRINT_TO_LABEL = 41500;
    static constexpr int IDC_PRINTER_LIST = 41501;
    static constexpr int IDC_CUT_LABEL = 41502;
    static constexpr int IDC_CUT_LIST = 41503;
    static constexpr int IDC_DENSITY_GROUP = 41504;
    static constexpr int IDC_DENSITY_LIGHTER = 41505;
    static constexpr int IDC_DENSITY_SLIDER = 41506;
    static constexpr int IDC_DENSITY_DARKER = 41507;
    static constexpr int IDC_MARGIN_GROUP = 41508;
    static constexpr int IDC_MARGIN_LEFT = 41509;
    static constexpr int IDC_MARGIN_SLIDER = 41510;
    static constexpr int IDC_MARGIN_RIGHT = 41511;
    static constexpr int IDC_COPIES_LABEL = 41512;
    static constexpr int IDC_COPIES_EDIT = 41513;
    static constexpr int IDC_COPIES_SPIN = 41514;
    static constexpr int IDC_OK = 41515;
    static constexpr int IDC_CANCEL = 41516;
    static constexpr int IDC_APPLY = 40485;

    // Win32 dialog results of DoModal.
    static constexpr int kResultOk = 1;
    static constexpr int kResultCancel = 2;

    // The label may be null.
    explicit CPrintDlg(Label* label, QWidget* parent = nullptr);
    ~CPrintDlg() override;

    // Before showing: 1 when the application's current model code is of the current series (0x1001 or
    // more), and the label's label-type code.
    void setCurrentSeries(int currentSeries) { m_currentSeries = currentSeries; }
    void setLabelTypeId(std::uint32_t labelTypeId) { m_labelTypeId = labelTypeId; }
    // Where the printer API library is loaded from (absolute; empty: the program's library folder).
    void setPrinterApiFolder(std::filesystem::path folder) { m_printerApiFolder = std::move(folder); }

    // Shows the dialog modally: kResultOk or kResultCancel.
    int DoModal();

    // After OK: the chosen printer and its model code.
    const std::u16string& printerName() const { return m_printerName; }
    // The model code of a driver name, -1 for none; without a name, the dialog's model code.
    std::int32_t GetPrinterModel(const char16_t* driverName = nullptr) const;
    static std::int32_t LoadSavedPrinter();

    // The fields the controls exchange with.
    int copies() const { return m_copies; }
    int densityStep() const { return m_density; }
    int margin() const { return m_margin; }
    const std::vector<PRN_ST>& printers() const { return m_printers; }

    // Message handlers.
    void OnInitDialog();
    void OnOK();
    void OnCancel();
    void OnApply();
    void OnPrinterSelected();
    void OnCopiesChange();
    void OnCopiesUpdate();

protected:
    void showEvent(QShowEvent* event) override;
    // Escape and the close button end the dialog as Cancel does.
    void reject() override;

private:
    void buildControls();
    // Data exchange: controls into fields (true) or fields into controls (false).
    void UpdateData(bool saveAndValidate);
    // The selected printer's name and model code into the fields.
    void takeSelectedPrinter();
    void showCutControls(bool shown);
    bool checkCurrentSeriesPrinter();

    std::u16string m_printerName;
    std::int32_t m_modelCode = kModelCodeNotLabelPrinter;
    int m_density = 0;
    int m_margin = 0;
    int m_copies = 1;
    int m_currentSeries = 0;
    int m_paperFeedCut = 0;
    std::uint32_t m_labelTypeId = 0;
    Label* m_label = nullptr;
    std::vector<PRN_ST> m_printers;
    std::filesystem::path m_printerApiFolder;
    bool m_initialised = false;
    bool m_updatingCopies = false;

    QLabel* m_printToLabel = nullptr;
    QComboBox* m_printerList = nullptr;
    QLabel* m_cutLabel = nullptr;
    QComboBox* m_cutList = nullptr;
    QGroupBox* m_densityGroup = nullptr;
    QSlider* m_densitySlider = nullptr;
    QGroupBox* m_marginGroup = nullptr;
    QSlider* m_marginSlider = nullptr;
    QLineEdit* m_copiesEdit = nullptr;
    UpDownControl* m_copiesSpin = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_applyButton = nullptr;
};
