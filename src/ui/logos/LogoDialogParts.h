#pragma once

#include "commands/LogoJobs.h"
#include "imaging/LogoCommands.h"

#include <QDialog>
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;

// What the logo and raster dialogs share: the current logo path, the picture preview with the
// dots as they will print, the status line that shows the link's report after each send, and
// the printer jobs started from them.
namespace quorlin::ui {

// The picture the two logo-memory dialogs download: one for the whole program, empty at start;
// a picture opened in either dialog is the one the other downloads too.
QString& CurrentLogoPath();

// The list of the ways from grey to dots: `ownReduction` names the dialog's own (the design's)
// first, then the dithers.
QComboBox* DitherList(QWidget* parent, const char* ownReduction);
imaging::Dither ChosenDither(const QComboBox* list);

// The dots a dialog will send of the picture at `path` with a dither, as GS v 0 rows; empty when
// the picture cannot be read.
using PrintedDots = std::function<std::optional<imaging::RasterPicture>(const std::string& path, imaging::Dither)>;

// The old NV logo's dots (at most 576 wide) and the NV graphic's (its own size), as the builders
// reduce them.
std::optional<imaging::RasterPicture> LogoDots(const std::string& path, int maxWidth, imaging::Dither dither);

// The picture as our decoders read it (any format they know, not only BMP) and, beside it, the
// dots the printer will get, redrawn whenever the dither changes. The dither list sits under them.
class PicturePreview : public QWidget {
    Q_OBJECT

public:
    // `ownReduction` names the dialog's own way from colour to dots, the first dither entry.
    PicturePreview(PrintedDots printed, const char* ownReduction, QWidget* parent = nullptr);

    // Shows the picture at `path`; false (and an empty preview) when it cannot be read.
    bool showPicture(const QString& path);
    void clear();

    // The print size chosen: the dots as printed are shown doubled across, down or both.
    void setPrintSize(imaging::LogoSize size);
    // The paper's width in dots: a printed picture wider than it is warned of under the preview.
    // 0 checks nothing.
    void setPaperDots(int dots);

    imaging::Dither dither() const;
    // The picture's own size, 0 x 0 when none is shown.
    QSize pictureSize() const { return m_size; }
    // The format its content showed ("PNG"); empty when none is shown.
    QString pictureFormat() const { return m_format; }
    // The dots as they will be sent: black 1, white 0 (tests compare them with what was sent).
    const QImage& printedImage() const { return m_printedImage; }
    // The warning under the preview; empty when the printed picture fits the paper.
    QString widthWarning() const;

private:
    void redrawPrinted();

    PrintedDots m_printed;
    QString m_path;
    QSize m_size;
    QString m_format;
    QImage m_printedImage;
    QImage m_source; // the picture as decoded for the screen
    imaging::LogoSize m_printSize = imaging::LogoSize::Normal;
    int m_paperDots = 0;
    QLabel* m_picture = nullptr;
    QLabel* m_dots = nullptr;
    QLabel* m_warning = nullptr;
    QComboBox* m_dither = nullptr;
};

// "PNG: <path>  Width：w  Height：h  Size(bytes)：s" with the picture's own format, the size value
// w x (h / 8 + 1); `separator` (": " or ":") and `sizeKey` are those of the dialog's own form.
QString PictureStatus(const QString& format, const char* separator, const QString& path, QSize size,
                      const char* sizeKey);

// The file dialog of the picture dialogs ("Open File"): every picture format the decoders read
// first, then BMP files and all files; empty when cancelled. `folder` is where it starts, empty
// for the last place.
QString ChoosePicture(QWidget* parent, const QString& folder = {});

// The folder of the sample pictures shipped with the program.
QString SampleFolder();

// A read-only line that shows the dialog's own status.
QLineEdit* StatusLine(QWidget* parent);

// Starts `send` on the window's link runner; `busy`, when given, is disabled until the job has
// ended; then the status line gets the link's report and `done` runs, on the window's thread.
// False when nothing was started.
bool StartPictureJob(QLineEdit* status, commands::PictureSend send, QWidget* busy = nullptr,
                     std::function<void()> done = {});

// Shows a refusal key: in an information box and, with `status`, in the status line and as the
// link's status text.
void ShowPictureRefusal(QWidget* parent, std::string_view key, QLineEdit* status = nullptr);

// What the two logo-memory dialogs share: the preview of the current logo path, the four print
// sizes and the cut box, Open, Down, Print and Clear Logo, and the status line, which shows the
// start-up text at opening. The network connection is made afresh for the first send, and a
// picture kept from an earlier opening is shown at once.
class LogoMemoryDialog : public QDialog {
    Q_OBJECT

public:
    // What Open Logo does with the chosen file: it becomes the current logo path (also when the
    // preview cannot read it), and the preview and the status line show it.
    void openPicture(const QString& path);

protected:
    struct Form {
        const char* objectName;
        const char* title;
        const char* statusSeparator; // after the format in the status line: ": " or ":"
        const char* sizeKey;      // "Size(bytes)：%d"
        QString openFolder;       // where the file dialog starts, empty for the last place
    };
    LogoMemoryDialog(const Form& form, PrintedDots printed, QWidget* parent);

    // Lays the controls out, with `extra` (may be null) above the sizes and `more` after the
    // buttons.
    void layOut(QLayout* extra, QPushButton* more);
    imaging::LogoSize size() const;
    bool cut() const;

    PicturePreview* m_preview = nullptr;
    QPushButton* m_download = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_clear = nullptr;
    QLineEdit* m_status = nullptr;

private:
    Form m_form;
    QButtonGroup* m_size = nullptr;
    QCheckBox* m_cut = nullptr;
    QPushButton* m_open = nullptr;
};

} // namespace quorlin::ui
