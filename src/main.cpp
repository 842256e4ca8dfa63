#include <QApplication>
#include <QVBoxLayout>

#include "app/caption_bar.h"
#include "app/pellorin_app.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    pellorin::PellorinApp root;

    // The screen until the home state takes its place: the caption bar over
    // an empty page.
    auto* home = new QWidget;
    auto* layout = new QVBoxLayout(home);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new pellorin::CaptionBar(home));
    layout->addStretch(1);
    root.setHome(home);

    root.show();
    return app.exec();
}
