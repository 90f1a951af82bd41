// SPDX-License-Identifier: MIT

// The floor for what the toolkit costs: a bare Qt Widgets window laid out
// like the scheduler's main window (a client area of 392 x 208 pixels below
// a menu bar, fixed in size and centred on the screen) with the same menu,
// a list with the same lines and the same four buttons, and nothing behind
// them.  It uses the scheduler's font, IPAGothic at 16 pixels without
// smoothing, so that both pay for loading and rendering the same font.
// Exit in its menu ends it; nothing else does anything.
#include <QApplication>
#include <QFont>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStringList>

namespace {

// The client area in pixels: 196 x 104 dialog units at 8 x 16 pixels.
const int ClientWidth = 392;
const int ClientHeight = 208;

// The benchmark's profile holds these entries; the scheduler shows them so.
const char* const Lines[] = {
    "07:30\t--\t朝の点検",
    "12:00\t日\t*昼休み",
    "18:45\t金\t週報",
};

struct Button {
    const char* text;
    int x, y;
    bool isDefault;
};
// Places of the scheduler's buttons, 100 x 30 pixels each.
const Button Buttons[] = {
    {"追加(&A)...", 280, 40, false},
    {"編集(&E)...", 280, 76, false},
    {"削除(&D)", 280, 112, false},
    {"▼監視(&S)", 280, 160, true},
};

QFont SchedulerFont()
{
    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(16);
    font.setStyleHint(QFont::TypeWriter, QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setKerning(false);
    return font;
}

void BuildMenu(QMainWindow* window, QApplication* app)
{
    QMenu* file = window->menuBar()->addMenu(QString::fromUtf8("ファイル(&F)"));
    QMenu* settings = file->addMenu(QString::fromUtf8("設定(&S)"));
    settings->addAction(QString::fromUtf8("監視間隔(&T)..."));
    settings->addAction(QString::fromUtf8("時報(&S)..."));
    file->addSeparator();
    QObject::connect(file->addAction(QString::fromUtf8("終了(&X)")), &QAction::triggered, app, &QApplication::quit);
    QMenu* help = window->menuBar()->addMenu(QString::fromUtf8("ヘルプ(&H)"));
    help->addAction(QString::fromUtf8("バージョン情報(&A)..."));
}

QWidget* BuildClient(QWidget* parent)
{
    auto* client = new QWidget(parent);
    client->setFixedSize(ClientWidth, ClientHeight);
    auto* list = new QListWidget(client);
    list->setGeometry(16, 32, 248, 160);
    for (const char* line : Lines)
        list->addItem(QString::fromUtf8(line));
    list->setCurrentRow(0);
    QPushButton* watch = nullptr;
    for (const Button& b : Buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.text), client);
        button->setGeometry(b.x, b.y, 100, 30);
        button->setDefault(b.isDefault);
        if (b.isDefault)
            watch = button;
    }
    watch->setFocus();
    return client;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setFont(SchedulerFont());
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("baseline"));
    BuildMenu(&window, &app);
    window.setCentralWidget(BuildClient(&window));
    window.setFixedSize(window.sizeHint());
    QRect screen = window.screen()->geometry();
    window.move(screen.center() - window.rect().center());
    window.show();
    return app.exec();
}
