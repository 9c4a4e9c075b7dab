#include "widgets/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace platform {

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, int x, int y)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->move(x, y);
    l->adjustSize();
    return l;
}

QFrame *makePanel(QWidget *parent, const char *name, int x, int y, int w, int h)
{
    auto *p = new QFrame(parent);
    p->setObjectName(QLatin1String(name));
    p->setFrameStyle(QFrame::Panel | QFrame::Raised);
    p->setLineWidth(1);
    p->setGeometry(x, y, w, h);
    return p;
}

QLineEdit *makeEdit(QWidget *parent, const char *name, const QString &text, int x, int y, int w,
                    int h)
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(x, y, w, h);
    return e;
}

QComboBox *makeCombo(QWidget *parent, const char *name, const QStringList &items, int x, int y,
                     int w, int h)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(false);
    c->addItems(items);
    c->setCurrentIndex(-1);
    c->setGeometry(x, y, w, h);
    return c;
}

QCheckBox *makeCheck(QWidget *parent, const char *name, const QString &text, int x, int y, int w,
                     int h)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    c->setGeometry(x, y, w, h);
    return c;
}

QRadioButton *makeRadio(QWidget *parent, const char *name, const QString &text, int x, int y, int w,
                        int h)
{
    auto *r = new QRadioButton(text, parent);
    r->setObjectName(QLatin1String(name));
    r->setGeometry(x, y, w, h);
    return r;
}

QIcon pngIcon(const QString &path)
{
    // Named format and no probing: otherwise Qt opens every image plugin
    // installed to ask whether it reads PNG, a few milliseconds at start-up.
    QImageReader reader(path, QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text, int x, int y, int w,
                        int h, const QString &icon)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    if (!icon.isEmpty()) {
        b->setIcon(pngIcon(icon));
        b->setIconSize(QSize(16, 16));
    }
    b->setGeometry(x, y, w, h);
    return b;
}

QListWidget *makeList(QWidget *parent, const char *name, int x, int y, int w, int h)
{
    auto *l = new QListWidget(parent);
    l->setObjectName(QLatin1String(name));
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setUniformItemSizes(true); // keeps long lists cheap to lay out
    l->setGeometry(x, y, w, h);
    return l;
}

QStringList itemTexts(const QListWidget *list)
{
    QStringList texts;
    texts.reserve(list->count());
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

QPoint placeInside(const QRect &frame, const QRect &area)
{
    const auto axis = [](int at, int size, int low, int areaSize) {
        return std::max(low, std::min(at, low + areaSize - size));
    };
    return {axis(frame.x(), frame.width(), area.x(), area.width()),
            axis(frame.y(), frame.height(), area.y(), area.height())};
}

namespace {
QRect availableArea(QWidget *window)
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Moves the window so that its frame's top left is at `frameTopLeft`.
void moveFrameTo(QWidget *window, const QPoint &frameTopLeft)
{
    window->move(frameTopLeft + (window->pos() - window->frameGeometry().topLeft()));
}
} // namespace

void keepOnScreen(QWidget *window)
{
    const QRect area = availableArea(window);
    if (!area.isEmpty())
        moveFrameTo(window, placeInside(window->frameGeometry(), area));
}

void centreOnScreen(QWidget *window)
{
    const QRect area = availableArea(window);
    if (area.isEmpty())
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    moveFrameTo(window, placeInside(frame, area));
}

namespace {
class CentreOnFirstShow : public QObject
{
public:
    explicit CentreOnFirstShow(QWidget *window) : QObject(window)
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            centreOnScreen(static_cast<QWidget *>(watched));
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};
} // namespace

void centreOnFirstShow(QWidget *window)
{
    new CentreOnFirstShow(window);
}

Qt::WindowFlags fixedWindowFlags()
{
    return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
}

void setFixedClientSize(QWidget *window, int w, int h)
{
    window->setFixedSize(w, h);
}

void useDialogFont(QWidget *window)
{
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    window->setFont(f);
}

} // namespace platform
