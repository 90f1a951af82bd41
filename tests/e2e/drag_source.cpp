// SPDX-License-Identifier: MIT

// A file manager in miniature for the end-to-end tests: a small window that
// starts dragging the files named on its command line the moment a mouse
// button goes down on it.  The drag is Qt's own, so it speaks the X drag and
// drop protocol to whatever window it is released over, exactly as a file
// manager's drag does.
//
// Usage: e2e_drag_source <x> <y> <file>...
// The window stands with its top-left corner at x, y.  When a drag ends the
// program prints the action the target accepted ("copy", "move", "link" or
// "ignore") on a line of its own.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

const char* ActionName(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction: return "copy";
    case Qt::MoveAction: return "move";
    case Qt::LinkAction: return "link";
    default: return "ignore";
    }
}

class DragSource : public QWidget {
public:
    explicit DragSource(QList<QUrl> urls)
        : files(std::move(urls))
    {
    }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(files);
        drag->setMimeData(data);
        Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        std::printf("%s\n", ActionName(action));
        std::fflush(stdout);
    }

private:
    QList<QUrl> files;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <x> <y> <file>...\n", argv[0]);
        return 2;
    }
    QList<QUrl> urls;
    for (int i = 3; i < argc; ++i)
        urls.append(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
    DragSource source(urls);
    source.setWindowTitle("e2e drag source");
    source.setGeometry(std::atoi(argv[1]), std::atoi(argv[2]), 120, 80);
    source.show();
    return app.exec();
}
