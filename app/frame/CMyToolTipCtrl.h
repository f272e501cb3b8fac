#pragma once
// CMyToolTipCtrl: the one tooltip window of the application's bars and panes. It keeps the usual tooltip
// behaviour (shown on the tooltip event, label from the command's text) and changes the look: a blue
// gradient with white text in the status-bar font, the label in bold, an orange separator and the command's
// prompt as a description below it. Over the navigation bar it shows the label only.

#include <QFont>
#include <QString>
#include <QWidget>

#include <cstdint>

class CMyToolTipCtrl : public QWidget {
public:
    static constexpr int kMaxDescriptionWidth = 200;

    // What a tooltip shows.
    struct Content {
        QString label;
        QString description; // empty: no description and no separator
        bool boldLabel = true;
    };
    // The content for a command: its menu text as the label (tabs as four blanks, no mnemonic marks), its
    // prompt as the description unless the tooltip is over the navigation bar. A label with a line break is
    // drawn at normal weight.
    static Content contentFor(std::uint32_t commandId, bool overNavigationBar);
    static Content contentFor(const QString& commandText, bool overNavigationBar);

    CMyToolTipCtrl();
    ~CMyToolTipCtrl() override;

    // Tooltip events of the widget and of the buttons on it come here (a navigation bar's without
    // description).
    void watch(QWidget* widget, bool navigationBar);

    void showContent(const QPoint& globalPosition, const Content& content);
    const Content& content() const { return content_; }
    int m_bOverNavigationBar = 0;

    // The size the content needs.
    QSize layoutSize() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;
    QFont descriptionFont() const;
    QRect labelRect() const;
    QRect descriptionRect() const;

    Content content_;
};
