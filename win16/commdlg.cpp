// SPDX-License-Identifier: MIT

// The common dialogs over Qt's own file and colour dialogs (never the
// desktop's native ones, so that they look and behave the same everywhere
// and tests can drive them).  Each runs in the layer's modal loop, with its
// owner disabled, never in a nested Qt loop of its own.
//
// The open-file dialog does its filtering itself, in a proxy model: Qt's
// name filters are given as "*" (the dialog shows only their descriptions),
// and the proxy lets through what the filter in force matches, without
// regard to case, plus every file that may be executed and every desktop
// launcher when the filter asks for programs ("*.exe"), since that is what a
// program is here.
#include "win16/commdlg.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QRegularExpression>
#include <QSortFilterProxyModel>

#include <cstring>
#include <string>
#include <vector>

#include "win16/codec.h"
#include "win16/dialog.h"
#include "win16/gdi_impl.h"
#include "win16/seams_impl.h"
#include "win16/message_impl.h"
#include "win16/msgbox_impl.h"
#include "win16/window.h"
#include "win16/window_impl.h"

namespace win16 {
namespace {

DWORD lastError = 0;  // what CommDlgExtendedError reports

// The records' sizes on the original platform, with 16-bit handles and
// words and 32-bit pointers; a program may give those as well as ours.
constexpr DWORD kOpenFileNameSize16 = 72;
constexpr DWORD kChooseColorSize16 = 32;

constexpr int kCustomColors = 16;

BOOL Fail(DWORD error)
{
    lastError = error;
    return FALSE;
}

QString FromCp932(LPCSTR text)
{
    return QString::fromStdString(Cp932ToUtf8(text ? text : ""));
}

std::string ToCp932(const char* utf8)
{
    std::string out;
    Utf8ToCp932(utf8, out);
    return out;
}

QWidget* OwnerFrame(HWND owner)
{
    WindowRecord* w = Wnd(TopLevelOf(owner));
    return w ? w->frame.data() : nullptr;
}

// Shows a common dialog and runs the layer's loop until it closes, with its
// owner disabled as for a dialog box.
void RunCommonDialog(QDialog& dialog, win16test::Modal& modal)
{
    HWND owner = modal.owner;
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (owner)
        EnableWindow(owner, FALSE);
    bool finished = false;
    QObject::connect(&dialog, &QDialog::finished, [&finished](int) { finished = true; });
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    RunModalLoop(
        0, [&] { return finished || !dialog.isVisible(); }, &modal);
    dialog.hide();
    if (owner && ownerWasEnabled)
        EnableWindow(owner, TRUE);
    if (owner && IsWindow(owner))
        SetActiveWindow(owner);
}

// ---- the open-file dialog ----

struct FileFilter {
    QString description;
    QStringList patterns;
};

// Pairs of CP932 strings up to the empty one, or up to maxPairs of them.
void ReadFilterPairs(LPCSTR list, std::vector<FileFilter>& out, int maxPairs)
{
    for (int pairs = 0; list && *list && pairs < maxPairs; ++pairs) {
        LPCSTR patterns = list + strlen(list) + 1;
        FileFilter f;
        f.description = FromCp932(list);
        f.patterns = FromCp932(patterns).split(';', Qt::SkipEmptyParts);
        for (QString& p : f.patterns)
            p = p.trimmed();
        out.push_back(f);
        if (*patterns == '\0')
            break;
        list = patterns + strlen(patterns) + 1;
    }
}

class ProgramFilter : public QSortFilterProxyModel {
public:
    void Use(const FileFilter& filter)
    {
        patterns_.clear();
        programs_ = false;
        for (const QString& p : filter.patterns) {
            // "*.*" is every file on the original platform, names without a
            // dot included.
            QString pattern = p == QLatin1String("*.*") ? QStringLiteral("*") : p;
            patterns_.push_back(QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                                   QRegularExpression::CaseInsensitiveOption));
            if (p.compare(QLatin1String("*.exe"), Qt::CaseInsensitive) == 0)
                programs_ = true;
        }
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (files == nullptr)
            return true;
        QModelIndex index = files->index(row, 0, parent);
        QFileInfo info(files->filePath(index));
        if (info.isDir())
            return true;
        QString name = files->fileName(index);
        for (const QRegularExpression& re : patterns_)
            if (re.match(name).hasMatch())
                return true;
        // A program here is a file that may be executed, or a desktop
        // launcher, which ShellExecute starts as the application it names.
        return programs_ && (info.isExecutable() || name.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive));
    }

private:
    std::vector<QRegularExpression> patterns_;
    bool programs_ = false;
};

bool SizeIs(DWORD size, DWORD ours, DWORD original)
{
    return size == ours || size == original;
}

DWORD CheckOpenFileName(const OPENFILENAME* ofn)
{
    if (ofn == nullptr || !SizeIs(ofn->lStructSize, sizeof(OPENFILENAME), kOpenFileNameSize16))
        return CDERR_STRUCTSIZE;
    if (ofn->Flags & OFN_ENABLEHOOK)
        return CDERR_NOHOOK;
    if (ofn->Flags & (OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE))
        return CDERR_NOTEMPLATE;
    if ((ofn->Flags & OFN_ALLOWMULTISELECT) || ofn->lpstrFile == nullptr || ofn->nMaxFile == 0)
        return CDERR_INITIALIZATION;
    return 0;
}

// The filters the dialog offers and the one in force at first: the custom
// filter comes first when the program keeps one.
std::vector<FileFilter> FiltersOf(const OPENFILENAME* ofn, int* first, bool* custom)
{
    std::vector<FileFilter> filters;
    *custom = ofn->lpstrCustomFilter && ofn->lpstrCustomFilter[0];
    if (*custom)
        ReadFilterPairs(ofn->lpstrCustomFilter, filters, 1);
    *custom = !filters.empty();
    size_t own = filters.size();
    ReadFilterPairs(ofn->lpstrFilter, filters, 0x7FFF);
    if (filters.empty())
        filters.push_back(FileFilter{QString::fromUtf8("全てのファイル"), {QStringLiteral("*")}});
    if (ofn->nFilterIndex == 0 && *custom)
        *first = 0;
    else if (ofn->nFilterIndex >= 1 && own + ofn->nFilterIndex - 1 < filters.size())
        *first = (int)(own + ofn->nFilterIndex - 1);
    else
        *first = (int)own < (int)filters.size() ? (int)own : 0;
    return filters;
}

// The place of a filter among the dialog's, named as the dialog names it:
// in full, or by its description alone where the dialog hides the details.
qsizetype FilterIndex(const QFileDialog& dialog, const QString& name)
{
    QStringList names = dialog.nameFilters();
    qsizetype i = names.indexOf(name);
    return i >= 0 ? i : names.indexOf(QStringLiteral("%1 (*)").arg(name));
}

void SetUpFileDialog(QFileDialog& dialog, const OPENFILENAME* ofn, const std::vector<FileFilter>& filters, int first)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((ofn->Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setWindowTitle(ofn->lpstrTitle ? FromCp932(ofn->lpstrTitle) : QString::fromUtf8("ファイルを開く"));
    dialog.setDirectory(ofn->lpstrInitialDir && ofn->lpstrInitialDir[0] ? FromCp932(ofn->lpstrInitialDir)
                                                                        : QDir::currentPath());
    if (ofn->lpstrDefExt && ofn->lpstrDefExt[0])
        dialog.setDefaultSuffix(FromCp932(ofn->lpstrDefExt));

    auto* proxy = new ProgramFilter;
    dialog.setProxyModel(proxy);
    QStringList names;
    for (size_t i = 0; i < filters.size(); ++i)
        names << QStringLiteral("%1 (*)").arg(filters[i].description);
    dialog.setNameFilters(names);
    dialog.selectNameFilter(names.value(first));
    proxy->Use(filters[(size_t)first]);
    QObject::connect(&dialog, &QFileDialog::filterSelected, proxy, [&dialog, proxy, filters](const QString& name) {
        qsizetype i = FilterIndex(dialog, name);
        if (i >= 0 && (size_t)i < filters.size())
            proxy->Use(filters[(size_t)i]);
    });
    // The folder's listing comes from a thread of the model; the dialog
    // keeps the folder last read, for those who wait for it (the tests).
    if (auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel()))
        QObject::connect(files, &QFileSystemModel::directoryLoaded, &dialog,
                         [&dialog](const QString& path) { dialog.setProperty("win16.loadedDirectory", path); });
    if (ofn->lpstrFile[0])
        dialog.selectFile(FromCp932(ofn->lpstrFile));
}

// Where the name and its extension begin in a CP932 path.
void SetOffsets(OPENFILENAME* ofn, const std::string& path)
{
    size_t name = 0;
    for (LPCSTR p = path.c_str(); *p; p = AnsiNext(p))
        if (*p == '/')
            name = (size_t)(p - path.c_str()) + 1;
    size_t extension = path.size();
    for (LPCSTR p = path.c_str() + name; *p; p = AnsiNext(p))
        if (*p == '.')
            extension = (size_t)(p - path.c_str()) + 1;
    ofn->nFileOffset = (UINT)name;
    ofn->nFileExtension = (UINT)extension;
}

// The chosen file goes back to the program, if the program can take it.
BOOL ReturnFile(OPENFILENAME* ofn, const QString& chosen, const QString& title)
{
    // A path with a character CP932 cannot write is never handed over with
    // a substitute in its place: the user hears which character it is.
    if (RefuseUnwritablePath(ofn->hwndOwner, chosen.toStdString()))
        return Fail(FNERR_INVALIDFILENAME);
    std::string path;
    Utf8ToCp932(chosen.toStdString(), path);
    if (path.size() + 1 > ofn->nMaxFile) {
        std::string text = ToCp932("ファイルのパスが長すぎるため、このファイルは選べません。\n\n");
        std::string caption = ToCp932(title.toUtf8().constData());
        MessageBox(ofn->hwndOwner, (text + path).c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return Fail(FNERR_BUFFERTOOSMALL);
    }
    memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    SetOffsets(ofn, path);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0)
        Cp932CopyCut(ofn->lpstrFileTitle, path.c_str() + ofn->nFileOffset, (int)ofn->nMaxFileTitle - 1);
    return TRUE;
}

// ---- the colour dialog ----

COLORREF ToColorRef(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}

DWORD CheckChooseColor(const CHOOSECOLOR* cc)
{
    if (cc == nullptr || !SizeIs(cc->lStructSize, sizeof(CHOOSECOLOR), kChooseColorSize16))
        return CDERR_STRUCTSIZE;
    if (cc->Flags & CC_ENABLEHOOK)
        return CDERR_NOHOOK;
    if (cc->Flags & (CC_ENABLETEMPLATE | CC_ENABLETEMPLATEHANDLE))
        return CDERR_NOTEMPLATE;
    return 0;
}

}  // namespace
}  // namespace win16

using namespace win16;

BOOL GetOpenFileName(OPENFILENAME* ofn)
{
    lastError = 0;
    if (DWORD error = CheckOpenFileName(ofn))
        return Fail(error);
    int first = 0;
    bool custom = false;
    std::vector<FileFilter> filters = FiltersOf(ofn, &first, &custom);

    QFileDialog dialog(OwnerFrame(ofn->hwndOwner));
    SetUpFileDialog(dialog, ofn, filters, first);

    win16test::Modal modal;
    modal.kind = win16test::ModalKind::OpenFileName;
    modal.captionGiven = ofn->lpstrTitle != nullptr;
    modal.caption = ofn->lpstrTitle ? ofn->lpstrTitle : "";
    modal.style = (UINT)ofn->Flags;
    modal.owner = ofn->hwndOwner;
    RunCommonDialog(dialog, modal);

    QStringList chosen = dialog.selectedFiles();
    if (dialog.result() != QDialog::Accepted || chosen.isEmpty())
        return FALSE;
    if (!ReturnFile(ofn, chosen.first(), dialog.windowTitle()))
        return FALSE;
    // The filter in force at the end, counted as the program counts them.
    qsizetype index = FilterIndex(dialog, dialog.selectedNameFilter());
    if (index >= 0)
        ofn->nFilterIndex = custom ? (DWORD)index : (DWORD)index + 1;
    return TRUE;
}

BOOL ChooseColor(CHOOSECOLOR* cc)
{
    lastError = 0;
    if (DWORD error = CheckChooseColor(cc))
        return Fail(error);
    // Qt keeps one set of custom colours for the whole run (and in its
    // settings file between runs); the program's array is the one that
    // counts, so it goes in before every opening and comes back after.
    if (cc->lpCustColors)
        for (int i = 0; i < kCustomColors; ++i)
            QColorDialog::setCustomColor(i, gdi::ToQColor(cc->lpCustColors[i]));

    QColorDialog dialog(OwnerFrame(cc->hwndOwner));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setWindowTitle(QString::fromUtf8("色の設定"));
    dialog.setCurrentColor((cc->Flags & CC_RGBINIT) ? gdi::ToQColor(cc->rgbResult) : QColor(Qt::black));

    win16test::Modal modal;
    modal.kind = win16test::ModalKind::ChooseColor;
    modal.caption = ToCp932("色の設定");
    modal.style = (UINT)cc->Flags;
    modal.owner = cc->hwndOwner;
    RunCommonDialog(dialog, modal);

    if (cc->lpCustColors)
        for (int i = 0; i < kCustomColors; ++i)
            cc->lpCustColors[i] = ToColorRef(QColorDialog::customColor(i));
    if (dialog.result() != QDialog::Accepted)
        return FALSE;
    cc->rgbResult = ToColorRef(dialog.selectedColor());
    return TRUE;
}

DWORD CommDlgExtendedError()
{
    return lastError;
}
