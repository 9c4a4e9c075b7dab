#pragma once
// The level window: the signal level and quality as two huge coloured numbers,
// kept above all other windows while the meter runs.
#include <QWidget>
#include <functional>

class QFrame;
class QLabel;
namespace monitor {
class GraphicLabel;
}

// Уровни сигнала
class TForm5 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm5(QWidget *parent = nullptr);

    QWidget *Shape1;
    monitor::GraphicLabel *LMDGraphicLabel1; // level number
    monitor::GraphicLabel *LMDGraphicLabel2; // quality number
    monitor::GraphicLabel *LMDGraphicLabel3; // "СИГНАЛ (L)"
    monitor::GraphicLabel *LMDGraphicLabel4; // "КАЧЕСТВО (Q)"
    QFrame *Panel3;

    void FormClose();
    // Given by whoever made this window: what its close tells the meter.
    std::function<void()> closed;

    // A dash in place of each number, and no status line: what the window
    // shows from a lock's start until its first reading, so that a lock that
    // failed or has not read yet never shows an old or made-up figure.
    void showNoFigures();

    // The small line under the titles with the receiver's own figures. Made
    // at its first text; an empty text hides it, so that a library without
    // those figures leaves the window as it always was.
    void setStatusLine(const QString &text);
    QLabel *statusLine() const { return m_statusLine; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_placed = false;
    QLabel *m_statusLine = nullptr;
};
