// Entry point of the desktop program `siops-nuva`.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ruziziz ar Uvoduriv - SIOPS"));
    QMainWindow window;
    window.setWindowTitle(QApplication::applicationName());
    window.show();
    return app.exec();
}
