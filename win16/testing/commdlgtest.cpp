// SPDX-License-Identifier: MIT

#include "win16/testing/commdlgtest.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdlib>

#include "win16/codec.h"
#include "win16/gdi_impl.h"

namespace win16test {
namespace {

// How long a test waits for the file dialog to read its folder.
constexpr int kListingWaitMs = 10000;

template <typename Dialog> Dialog* OpenDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<Dialog*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

bool SamePath(const QString& a, const QString& b)
{
    return QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath();
}

void Click(QWidget* target, QPoint at)
{
    QPointF global = target->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// The colour dialog's well of custom colours: of its two wells (the basic
// colours, six rows, and the custom ones, two rows of eight), the lower one.
QWidget* CustomWell(QColorDialog* dialog)
{
    QWidget* well = nullptr;
    for (QWidget* w : dialog->findChildren<QWidget*>())
        if (qstrcmp(w->metaObject()->className(), "QWellArray") == 0 &&
            (well == nullptr || w->height() < well->height()))
            well = w;
    return well;
}

// The centre of custom place index: Qt counts the places down each column.
QPoint CustomCell(QWidget* well, int index)
{
    int cellWidth = well->width() / 8, cellHeight = well->height() / 2;
    return QPoint((index / 2) * cellWidth + cellWidth / 2, (index % 2) * cellHeight + cellHeight / 2);
}

QPushButton* AddCustomButton(QColorDialog* dialog)
{
    QString text = QColorDialog::tr("&Add to Custom Colors");
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

}  // namespace

bool ChooseFile(const std::string& cp932Path)
{
    return ChooseFileByNativePath(win16::Cp932ToUtf8(cp932Path));
}

bool ChooseFileByNativePath(const std::string& utf8Path)
{
    QFileDialog* dialog = OpenDialog<QFileDialog>();
    if (dialog == nullptr)
        return false;
    QFileInfo info(QString::fromStdString(utf8Path));
    // Qt would answer a missing file with a message box of its own loop.
    if (dialog->fileMode() == QFileDialog::ExistingFile && !info.isFile())
        return false;
    // Into the file name box, as the user types it; Qt's selectFile leaves
    // the box alone while it has the focus.
    QLineEdit* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name == nullptr)
        return false;
    dialog->selectFile(info.absoluteFilePath());
    name->setText(info.absoluteFilePath());
    // QFileDialog's accept, which checks the choice as its OK button does.
    static_cast<QDialog*>(dialog)->accept();
    return dialog->result() == QDialog::Accepted;
}

std::vector<std::string> FilesShown()
{
    std::vector<std::string> names;
    QFileDialog* dialog = OpenDialog<QFileDialog>();
    if (dialog == nullptr)
        return names;
    QString folder = dialog->directory().absolutePath();
    QElapsedTimer waited;
    waited.start();
    while (!SamePath(dialog->property("win16.loadedDirectory").toString(), folder) &&
           waited.elapsed() < kListingWaitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QAbstractProxyModel* proxy = dialog->proxyModel();
    auto* files = proxy ? qobject_cast<QFileSystemModel*>(proxy->sourceModel()) : nullptr;
    if (files == nullptr)
        return names;
    QModelIndex root = proxy->mapFromSource(files->index(folder));
    for (int row = 0; row < proxy->rowCount(root); ++row) {
        QModelIndex index = proxy->mapToSource(proxy->index(row, 0, root));
        if (!files->isDir(index))
            names.push_back(files->fileName(index).toStdString());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool SelectFileFilter(int index)
{
    QFileDialog* dialog = OpenDialog<QFileDialog>();
    QComboBox* types = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")) : nullptr;
    if (types == nullptr || index < 0 || index >= types->count())
        return false;
    // What the combo box does when the user picks an entry of its list.
    types->setCurrentIndex(index);
    emit types->activated(index);
    emit types->textActivated(types->itemText(index));
    return types->currentIndex() == index;
}

bool ChooseColorValue(COLORREF color)
{
    QColorDialog* dialog = OpenDialog<QColorDialog>();
    if (dialog == nullptr)
        return false;
    dialog->setCurrentColor(win16::gdi::ToQColor(color));
    dialog->accept();
    return dialog->result() == QDialog::Accepted;
}

bool SetCustomColorInDialog(int index, COLORREF color)
{
    QColorDialog* dialog = OpenDialog<QColorDialog>();
    if (dialog == nullptr || index < 0 || index >= QColorDialog::customCount())
        return false;
    QWidget* well = CustomWell(dialog);
    QPushButton* add = AddCustomButton(dialog);
    if (well == nullptr || add == nullptr)
        return false;
    Click(well, CustomCell(well, index));
    dialog->setCurrentColor(win16::gdi::ToQColor(color));
    add->click();
    return QColorDialog::customColor(index) == win16::gdi::ToQColor(color);
}

bool ShownColor(COLORREF* color)
{
    QColorDialog* dialog = OpenDialog<QColorDialog>();
    if (dialog == nullptr)
        return false;
    QColor c = dialog->currentColor();
    *color = RGB(c.red(), c.green(), c.blue());
    return true;
}

bool ShownCustomColor(int index, COLORREF* color)
{
    QColorDialog* dialog = OpenDialog<QColorDialog>();
    QWidget* well = dialog ? CustomWell(dialog) : nullptr;
    if (well == nullptr || index < 0 || index >= QColorDialog::customCount())
        return false;
    QImage image = well->grab().toImage();
    QPoint at = CustomCell(well, index) * image.devicePixelRatio();
    QColor c = image.pixelColor(at);
    *color = RGB(c.red(), c.green(), c.blue());
    return true;
}

bool CancelCommonDialog()
{
    QDialog* dialog = OpenDialog<QFileDialog>();
    if (dialog == nullptr)
        dialog = OpenDialog<QColorDialog>();
    if (dialog == nullptr)
        return false;
    dialog->reject();
    return true;
}

void UseTemporaryQtSettings()
{
    static QTemporaryDir* folder = nullptr;
    if (folder != nullptr)
        return;
    folder = new QTemporaryDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder->path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder->path());
    // Qt writes its copy of the custom colours when the run ends; this
    // handler, registered before that, runs after it and removes the folder.
    std::atexit([] { delete folder; });
}

}  // namespace win16test
