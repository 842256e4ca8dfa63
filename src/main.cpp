#include <QApplication>

#include "app/pellorin_app.h"
#include "app/pellorin_home.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    pellorin::PellorinApp root;
    root.setHome(new pellorin::PellorinHome);
    root.show();
    return app.exec();
}
