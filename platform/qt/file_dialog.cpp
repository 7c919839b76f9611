// The open-file dialog (GetOpenFileNameA) over Qt's own file dialog, not
// the desktop's: it then looks and behaves the same on every desktop, with
// no display server's portal, and offscreen too.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstring>

#include "platform/qt/layer.h"

using namespace qv::layer;

namespace {

DWORD lastError;

// "Programs\0*.exe;*.com\0All files\0*\0\0" as Qt's "Programs (*.exe *.com)".
QStringList Filters(LPCSTR given) {
  QStringList out;
  for (const char* at = given; at && *at;) {
    QString name = QString::fromLocal8Bit(at);
    at += strlen(at) + 1;
    if (!*at) break;
    QString patterns = QString::fromLocal8Bit(at).replace(';', ' ');
    at += strlen(at) + 1;
    out << name + QStringLiteral(" (") + patterns + QStringLiteral(")");
  }
  return out;
}

}  // namespace

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) {
  lastError = 0;
  if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) {
    lastError = FNERR_BUFFERTOOSMALL;
    return FALSE;
  }
  if (!EnsureApp()) return FALSE;
  Window* owner = Find(ofn->hwndOwner);
  QFileDialog dialog(owner ? owner->widget.data() : nullptr);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode((ofn->Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // The link itself, for the caller to look at, not where it leads.
  if (ofn->Flags & OFN_NODEREFERENCELINKS) dialog.setOption(QFileDialog::DontResolveSymlinks);
  if (ofn->lpstrTitle) dialog.setWindowTitle(Local(ofn->lpstrTitle));
  QStringList filters = Filters(ofn->lpstrFilter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    if (ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= static_cast<DWORD>(filters.size()))
      dialog.selectNameFilter(filters[static_cast<int>(ofn->nFilterIndex) - 1]);
  }
  QString start = ofn->lpstrInitialDir ? Local(ofn->lpstrInitialDir) : QString();
  if (start.isEmpty() && ofn->lpstrFile[0]) start = QFileInfo(Local(ofn->lpstrFile)).path();
  if (!start.isEmpty()) dialog.setDirectory(start);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return FALSE;
  QString chosen = dialog.selectedFiles().first();
  // Made absolute, but a link stays the link: no canonical path.
  QByteArray path = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath()).toLocal8Bit();
  if (static_cast<DWORD>(path.size()) + 1 > ofn->nMaxFile) {
    // As Windows does: the size that would do, in the first two bytes.
    if (ofn->nMaxFile >= 2) {
      ofn->lpstrFile[0] = static_cast<char>(path.size() + 1);
      ofn->lpstrFile[1] = static_cast<char>((path.size() + 1) >> 8);
    }
    lastError = FNERR_BUFFERTOOSMALL;
    return FALSE;
  }
  memcpy(ofn->lpstrFile, path.constData(), static_cast<size_t>(path.size()) + 1);
  int slash = path.lastIndexOf('/');
  ofn->nFileOffset = static_cast<WORD>(slash + 1);
  int dot = path.lastIndexOf('.');
  ofn->nFileExtension = static_cast<WORD>(dot > slash ? dot + 1 : path.size());
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    QByteArray title = path.mid(slash + 1);
    int n = std::min<int>(static_cast<int>(title.size()), static_cast<int>(ofn->nMaxFileTitle) - 1);
    memcpy(ofn->lpstrFileTitle, title.constData(), static_cast<size_t>(n));
    ofn->lpstrFileTitle[n] = 0;
  }
  return TRUE;
}

DWORD CommDlgExtendedError(void) { return lastError; }
