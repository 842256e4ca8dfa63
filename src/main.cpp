#include <QApplication>

#include "app/home/pellorin_home.h"
#include "app/shell/pellorin_app.h"
#include "app/shell/resize_aware_frame.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    pellorin::PellorinApp root;
    // Built in its frame: a page built without a parent is restyled
    // widget by widget when it is handed over.
    root.setHome(new pellorin::PellorinHome(root.frame()));
    root.show();
    return app.exec();
}
