#include <clocale>

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pellorin"));
    QApplication::setOrganizationName(QStringLiteral("Pellorin"));
    std::setlocale(LC_NUMERIC, "C");

    QWidget window;
    window.setWindowTitle(QStringLiteral("Pellorin"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
