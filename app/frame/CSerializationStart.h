#pragma once
// CSerializationStart: the start number of one serialized text or barcode object, asked before a print run
// (the print engine asks once per object whose serial numbering prompts). OK writes the number into the
// object's property record; Cancel changes nothing and stops the run.

#include <QDialog>

#include <cstdint>

class CMyEdit;
class CommonProperty;

class CSerializationStart : public QDialog {
public:
    static constexpr std::uint32_t kTemplate = 169;
    static constexpr int kOkId = 1, kCancelId = 2, kTextId = 40459, kEditId = 40460;
    static constexpr std::int32_t kText = 0x1, kBarcode = 0x2;
    static constexpr int kMaxDigits = 5;

    explicit CSerializationStart(QWidget* parent = nullptr);
    ~CSerializationStart() override;

    // QDialog::Accepted or Rejected.
    int DoModal();
    bool OnInitDialog();
    void OnStartNumberUpdate();
    void OnClickedOk();
    void OnClickedCancel();

    CommonProperty* m_pProperty = nullptr; // not owned
    CMyEdit* m_editStart = nullptr;
    std::int32_t m_nKind = 0;

protected:
    void reject() override { OnClickedCancel(); }

private:
    std::uint32_t* startNumber() const;
    bool updating_ = false;
};
