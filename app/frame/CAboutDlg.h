#pragma once
// CAboutDlg: Help > About: the product name, the version, the web address and the legal notice, with OK.

#include <QDialog>

#include <cstdint>

class CAboutDlg : public QDialog {
public:
    static constexpr std::uint32_t kTemplate = 1999;
    // The dialog's texts in the language library: caption, product, version, web address, notice, OK.
    static constexpr std::uint32_t kCaption = 19990, kProduct = 19991, kVersion = 19992, kWebAddress = 19993,
                                   kNotice = 19994, kOk = 19995;

    explicit CAboutDlg(QWidget* parent = nullptr);
};
