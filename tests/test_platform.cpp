#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/translation.h"
#include "platform/wait.h"
#include "tests/support/testmain.h"
#include "widgets/lazywindow.h"
#include "widgets/widgets.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#ifdef ORVANTA_HAVE_QPA
#include <qpa/qwindowsysteminterface.h>
#endif

class TestPlatform : public QObject
{
    Q_OBJECT
private slots:
    void wholeNumbers_data();
    void wholeNumbers();
    void messageBoxesAboveEveryWindow_data();
    void messageBoxesAboveEveryWindow();
    void standardTextsInRussian();
    void waitRepaintsButHoldsInputAndTimers();
    void saveDialogsStartInDocuments();
    void windowsStayInsideTheScreen_data();
    void windowsStayInsideTheScreen();
    void lazyWindowMadeOnlyThroughGet();
};

// A test of the holder must not make the window as a side effect: there is
// no conversion to a pointer that an `if (!holder)` could pick.
static_assert(!std::is_convertible_v<platform::LazyWindow<QWidget> &, QWidget *>);
static_assert(!std::is_constructible_v<bool, platform::LazyWindow<QWidget> &>);

namespace {
class PaintCounter : public QWidget
{
public:
    int paints = 0;
    int closes = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
    void closeEvent(QCloseEvent *) override { ++closes; }
};
} // namespace

// The waits' real behaviour (the program's own waits are seconds long; a short
// one shows the same): windows repaint inside the wait, while a timer tick and
// a click that arrive meanwhile run only at the next message point.
void TestPlatform::waitRepaintsButHoldsInputAndTimers()
{
    PaintCounter window;
    window.resize(200, 100);
    auto *button = new QPushButton(QStringLiteral("Начать"), &window);
    button->setGeometry(10, 10, 100, 30);
    int clicks = 0;
    connect(button, &QPushButton::clicked, [&] { ++clicks; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();

    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
#ifdef ORVANTA_HAVE_QPA
    // A click as the window system delivers it: queued, handled when events run.
    QWindow *w = window.windowHandle();
    const QPointF at(60, 25);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        w, at, w->mapToGlobal(at.toPoint()), Qt::LeftButton, Qt::LeftButton,
        QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        w, at, w->mapToGlobal(at.toPoint()), Qt::NoButton, Qt::LeftButton,
        QEvent::MouseButtonRelease);
    // The user closes the window: its close handler waits too.
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(w);
#endif
    const int paintsBefore = window.paints;
    window.update();
    platform::waitMs(60);
    QVERIFY2(window.paints > paintsBefore, "the window was not repainted during the wait");
    QCOMPARE(ticks, 0);
    QCOMPARE(clicks, 0);
    QCOMPARE(window.closes, 0);
    QVERIFY(window.isVisible());

    platform::processMessages();
    QVERIFY(ticks >= 1);
#ifdef ORVANTA_HAVE_QPA
    QCOMPARE(clicks, 1);
    QCOMPARE(window.closes, 1);
#else
    QSKIP("queued window-system clicks need Qt's platform headers (qt6-base-private-dev)");
#endif
}

void TestPlatform::standardTextsInRussian()
{
    const auto russian = platform::installQtRussian();
    QVERIFY2(russian, "Qt's Russian translation (qtbase_ru.qm) is not installed");
    QMessageBox box(QMessageBox::NoIcon, QString(), QString(),
                    QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Отмена"));
    QCoreApplication::removeTranslator(russian.get());
    QMessageBox english(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Cancel);
    QCOMPARE(english.button(QMessageBox::Cancel)->text(), QStringLiteral("Cancel"));
}

void TestPlatform::messageBoxesAboveEveryWindow_data()
{
    QTest::addColumn<bool>("error");
    QTest::addColumn<int>("icon");
    QTest::newRow("message") << false << int(QMessageBox::NoIcon);
    QTest::newRow("error") << true << int(QMessageBox::Critical);
}

// The level window stays on top of the others; a box under it would be hidden.
void TestPlatform::messageBoxesAboveEveryWindow()
{
    QFETCH(bool, error);
    QFETCH(int, icon);
    const auto box = platform::createMessageBox(error, QStringLiteral("Функция не найдена"));
    QVERIFY(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(int(box->icon()), icon);
    QCOMPARE(box->text(), QStringLiteral("Функция не найдена"));
    QCOMPARE(box->windowTitle(), QApplication::applicationName());
    QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
}

void TestPlatform::wholeNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "11766" << true << 11766;
    QTest::newRow("leading blanks") << "  4800" << true << 4800;
    QTest::newRow("sign") << "-3" << true << -3;
    QTest::newRow("plus") << "+7" << true << 7;
    QTest::newRow("max") << "2147483647" << true << 2147483647;
    QTest::newRow("min") << "-2147483648" << true << int(-2147483648LL);
    QTest::newRow("above max") << "2147483648" << false << 0;
    QTest::newRow("far beyond") << "99999999999999999999" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blank only") << "   " << false << 0;
    QTest::newRow("trailing blank") << "12 " << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("letters") << "27500,34" << false << 0;
    QTest::newRow("tab") << "\t5" << false << 0;
}

void TestPlatform::wholeNumbers()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    if (ok) {
        QCOMPARE(platform::StrToInt(text), value);
    } else {
        try {
            platform::StrToInt(text);
            QFAIL("no conversion error");
        } catch (const platform::ConvertError &e) {
            QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
        }
    }
}

void TestPlatform::windowsStayInsideTheScreen_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("topLeft");
    const QRect screen(0, 0, 1280, 800);
    // The FEC search window's own place, 307 + 472 + a caption below 800.
    QTest::newRow("below the bottom") << QRect(495, 307, 527, 500) << screen << QPoint(495, 300);
    QTest::newRow("already inside") << QRect(10, 20, 300, 200) << screen << QPoint(10, 20);
    QTest::newRow("off the right") << QRect(1100, 10, 300, 200) << screen << QPoint(980, 10);
    QTest::newRow("off the top left") << QRect(-40, -5, 300, 200) << screen << QPoint(0, 0);
    // Larger than the screen: the caption and close box stay reachable.
    QTest::newRow("too large") << QRect(-100, -50, 1400, 900) << screen << QPoint(0, 0);
    // A panel at the top and a second screen to the right.
    QTest::newRow("second screen")
        << QRect(2500, 900, 500, 400) << QRect(1280, 30, 1920, 1050) << QPoint(2500, 680);
}

void TestPlatform::windowsStayInsideTheScreen()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, area);
    QFETCH(QPoint, topLeft);
    QCOMPARE(platform::placeInside(frame, area), topLeft);
}

void TestPlatform::saveDialogsStartInDocuments()
{
    QTemporaryDir home;
    const QString documents = home.filePath(QStringLiteral("Документы"));
    // Not made yet (a fresh account): the home folder.
    QCOMPARE(platform::saveStartFolder(documents, home.path()), home.path());
    QCOMPARE(platform::saveStartFolder(QString(), home.path()), home.path());
    QVERIFY(QDir().mkpath(documents));
    QCOMPARE(platform::saveStartFolder(documents, home.path()), documents);
}

namespace {
int g_windowsMade = 0;
QWidget *makeCountedWindow()
{
    ++g_windowsMade;
    return new QWidget;
}
} // namespace

void TestPlatform::lazyWindowMadeOnlyThroughGet()
{
    g_windowsMade = 0;
    platform::LazyWindow<QWidget> holder;
    QVERIFY(holder.get() == nullptr); // not armed: no window
    holder.arm(makeCountedWindow);
    QVERIFY(holder.created() == nullptr);
    QCOMPARE(g_windowsMade, 0);
    QWidget *made = holder.get();
    QVERIFY(made != nullptr);
    QCOMPARE(holder.created(), made);
    QCOMPARE(holder.get(), made);
    holder->setObjectName(QStringLiteral("same"));
    QCOMPARE(g_windowsMade, 1);
    QCOMPARE(made->objectName(), QStringLiteral("same"));
    delete holder.take();
    QVERIFY(holder.get() == nullptr); // disarmed
    QCOMPARE(g_windowsMade, 1);
}

ORVANTA_TEST(TestPlatform)
#include "test_platform.moc"
