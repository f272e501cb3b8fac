#pragma once
// The animated row of eight cells of the communication dialog: rounded squares (or arrows) lit two at a
// time, moving one cell every 100 ms. The dialog that holds it gives the animation's start and style.

#include <QWidget>

#include <cstdint>

// What the picture reads of the dialog it sits in.
class CommPicSource {
public:
    virtual ~CommPicSource() = default;
    // The tick count (GetTickCount) when the dialog's timer started.
    virtual std::uint32_t CommPicStartTick() const = 0;
    // 0x01 arrows instead of rounded squares, 0x10 reversed direction.
    virtual int CommPicStyle() const = 0;
};

class CMyCtrlCommPic : public QWidget {
    Q_OBJECT
public:
    explicit CMyCtrlCommPic(QWidget* parent = nullptr, const CommPicSource* source = nullptr);

    // The source; without one, the parent widget when it is a source.
    void setSource(const CommPicSource* source) { m_source = source; }
    // The cell's rectangle in a client area of that size.
    static QRect CellRect(int index, QSize client, int style);
    // Whether cell i is lit at that phase (0..3).
    static bool IsLit(int index, unsigned phase, int style);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const CommPicSource* source() const;

    const CommPicSource* m_source;
};
