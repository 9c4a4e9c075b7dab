// The yardstick of the start-up benchmark: a bare Qt Widgets program that
// shows one empty window and, once its event loop is idle, writes a byte to
// the descriptor it was given and quits. Linked with Qt Widgets alone. With
// "text" the window shows one label, so that the font set-up every window
// with text pays (about 11 ms here) is in the yardstick too.
//
//   build/bench_bare_window FD [text]
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

#include <unistd.h>

int main(int argc, char **argv)
{
    const int readyFd = argc > 1 ? std::atoi(argv[1]) : -1;
    QApplication app(argc, argv);
    QWidget window;
    window.resize(640, 480);
    if (argc > 2 && QByteArrayView(argv[2]) == "text")
        (new QLabel(QStringLiteral("Спутник"), &window))->move(8, 16);
    window.show();
    QTimer::singleShot(0, [readyFd] {
        if (readyFd >= 0 && ::write(readyFd, "0", 1) < 0)
            ::_exit(1);
        QCoreApplication::quit();
    });
    return QApplication::exec();
}
