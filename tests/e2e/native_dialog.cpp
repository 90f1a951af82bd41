// SPDX-License-Identifier: MIT
// A dialog built of Qt's own widgets, as a Qt program of today would build
// the program's controls: a labelled text field with a mnemonic, a labelled
// drop-down list, a push button with a mnemonic, a check box, a radio
// button, a horizontal
// scroll bar and a list of tab-separated lines.  The accessibility test
// reads it through AT-SPI beside the program's windows, to compare what a
// screen reader hears.
//
// Usage: e2e_native_dialog
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("native"));
    auto* layout = new QVBoxLayout(&dialog);

    auto* titleLabel = new QLabel(QStringLiteral("タイトル(&T)"));
    auto* title = new QLineEdit(QStringLiteral("朝"));
    titleLabel->setBuddy(title);
    auto* dayLabel = new QLabel(QStringLiteral("曜日"));
    auto* day = new QComboBox;
    day->addItems({QStringLiteral("日"), QStringLiteral("--")});
    day->setCurrentIndex(1);
    dayLabel->setBuddy(day);
    auto* browse = new QPushButton(QStringLiteral("参照(&B)..."));
    auto* minimized = new QCheckBox(QStringLiteral("最小化で起動"));
    auto* centre = new QRadioButton(QStringLiteral("真ん中"));
    auto* bar = new QScrollBar(Qt::Horizontal);
    bar->setRange(1, 30);
    bar->setValue(5);
    auto* list = new QListWidget;
    list->addItem(QStringLiteral("07:30\t--\t朝"));

    for (QWidget* w :
         std::initializer_list<QWidget*>{titleLabel, title, dayLabel, day, browse, minimized, centre, bar, list})
        layout->addWidget(w);
    dialog.show();
    return app.exec();
}
