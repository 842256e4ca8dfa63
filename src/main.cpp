#include <QApplication>

#include "app/home/pellorin_home.h"
#include "app/shell/pellorin_app.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    pellorin::PellorinApp root;
    root.setHome(new pellorin::PellorinHome);
    root.show();
    return app.exec();
}
