#pragma once
// CClipArtDlg: picks one image of the user's clip-art folder, shown as thumbnails in a scrolling grid of five
// columns (CMyClipartView). OK loads the chosen file into the caller's PictureSourceData; the caller reads
// m_bChosen afterwards (the modal result does not tell).

#include "PictureSourceData.h"
#include "ThumbnailView.h"

#include "EditingDialog.h"
#include <QImage>
#include <QStringList>

#include <vector>

class CMyClipartView : public ThumbnailView {
    Q_OBJECT
public:
    static constexpr int kColumns = 5;
    static constexpr int kVisibleRows = 4;

    explicit CMyClipartView(QWidget* parent = nullptr);
    ~CMyClipartView() override;

    // Takes the files and decodes them once for painting (failures are not checked again).
    void setFiles(const QStringList& paths);
    const QStringList& files() const { return files_; }

    // Where an image lands in a cell: scaled to fit the cell less 2 pixels, aspect kept, centred.
    static QRect imageRect(QSize image, QSize cell);

protected:
    void paintItem(QPainter& painter, int index, QSize cell) override;
    void onMouseDown() override;

private:
    QStringList files_;
    std::vector<QImage> images_;
};

class CClipArtDlg : public EditingDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 1801;
    static constexpr int IDC_LABEL = 40910;
    static constexpr int IDC_VIEW = 40911;
    static constexpr int IDC_OK = 40912;
    static constexpr int IDC_CANCEL = 40913;

    explicit CClipArtDlg(PictureSourceData* data, QWidget* parent = nullptr);
    ~CClipArtDlg() override;

    void OnInitDialog();
    void OnOK();
    void OnCancel();

    CMyClipartView* view() { return m_view; }

    // The readable clip-art files (Linux paths), in list order.
    QStringList m_fileList;
    bool m_bChosen = false;

protected:
    void initDialog() override { OnInitDialog(); }
    void cancelRequested() override;

private:
    PictureSourceData* m_pSourceData;
    CMyClipartView* m_view;
};
