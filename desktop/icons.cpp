// Writes the installed icons into a hicolor theme folder: each program's icon as its
// window shows it, and an icon for each file type, a sheet of paper marked with the
// generator's icon (settings) or with lines of text and the icon (scripts). Run at
// build time on the offscreen platform.
//
// Usage: varnel_icons OUTDIR GENERATOR_ID EDITOR_ID SIZE...

#include "editor/editoricon.h"
#include "generator/resources/pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace varnel::desktop {

namespace {

enum class Sheet { Settings, Script };

// Paints from back to front: the sheet, its folded corner, a script's lines, then the generator's
// icon on top. Positions are fractions of the edge length, so one drawing serves all sizes.
QPixmap fileTypeIcon(Sheet kind, int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined, so the area around the sheet has to be cleared first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size;

    // A sheet with its top right corner folded over.
    const double left = s * 0.14;
    const double right = s * 0.86;
    const double top = s * 0.03;
    const double bottom = s * 0.97;
    const double fold = s * 0.22;
    QPainterPath sheet;
    sheet.moveTo(left, top);
    sheet.lineTo(right - fold, top);
    sheet.lineTo(right, top + fold);
    sheet.lineTo(right, bottom);
    sheet.lineTo(left, bottom);
    sheet.closeSubpath();
    // The outline is 1 pixel wide up to size 32 and grows from there, to 8 pixels at 256.
    const double outline = std::max(1.0, s / 32);
    painter.setPen(QPen(QColor(110, 114, 124), outline));
    painter.setBrush(QColor(250, 250, 246));
    painter.drawPath(sheet);
    QPainterPath corner;
    corner.moveTo(right - fold, top);
    corner.lineTo(right - fold, top + fold);
    corner.lineTo(right, top + fold);
    corner.closeSubpath();
    painter.setBrush(QColor(214, 216, 222));
    painter.drawPath(corner);

    if (kind == Sheet::Script) {
        painter.setPen(
            QPen(QColor(120, 124, 136), std::max(1.0, s / 20), Qt::SolidLine, Qt::FlatCap));
        // The lines lie at 0.16, 0.28 and 0.40 of the height, above the badge that starts at 0.48.
        // The first ends at 0.56 because the fold begins at 0.64.
        for (int i = 0; i < 3; ++i) {
            const double y = s * (0.16 + 0.12 * i);
            painter.drawLine(QPointF(s * 0.24, y), QPointF(s * (i == 0 ? 0.56 : 0.76), y));
        }
    }
    // At size 48 a script's badge is int(22.08) = 22 pixels wide and starts at x = 24 - 11 = 13,
    // which centres it.
    const int badge = int(s * (kind == Sheet::Script ? 0.46 : 0.56));
    const QPointF at = kind == Sheet::Script ? QPointF(s * 0.5 - badge / 2.0, s * 0.48)
                                             : QPointF(s * 0.5 - badge / 2.0, s * 0.34);
    // At size 1 the badge would round down to 0, and a pixmap of that size is null, hence the
    // minimum of 1.
    painter.drawPixmap(at, resources::programIconPixmap(std::max(badge, 1)));
    return pixmap;
}

bool writeIcon(const QString& folder, const QString& context, const QString& name, int size,
               const QPixmap& pixmap)
{
    // The one size fills both %2 places, as in OUTDIR/48x48/apps/NAME.png.
    const QString dir = QStringLiteral("%1/%2x%2/%3").arg(folder).arg(size).arg(context);
    const QString path = dir + u'/' + name + QStringLiteral(".png");
    // mkpath also succeeds when the folder exists already, so icons of one size and context can
    // share it.
    if (!QDir().mkpath(dir) || !pixmap.save(path, "PNG")) {
        std::fprintf(stderr, "varnel_icons: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

} // namespace varnel::desktop

using varnel::desktop::fileTypeIcon;
using varnel::desktop::Sheet;
using varnel::desktop::writeIcon;
using varnel::editor::editorIconPixmap;
using varnel::resources::programIconPixmap;

int main(int argc, char* argv[])
{
    // QPixmap needs the application object, so this comes before any drawing.
    QGuiApplication app(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    // The program's name, the three fixed arguments and at least one size make five.
    if (arguments.size() < 5) {
        std::fputs("usage: varnel_icons OUTDIR GENERATOR_ID EDITOR_ID SIZE...\n", stderr);
        return 2;
    }
    const QString folder = arguments[1];
    struct Icon {
        QString context;
        QString name;
        std::function<QPixmap(int)> draw;
    };
    // The file type icons carry their MIME type's name with a dash for the slash, the form in
    // which icon themes look them up.
    const Icon icons[] = {
        {QStringLiteral("apps"), arguments[2], programIconPixmap},
        {QStringLiteral("apps"), arguments[3], editorIconPixmap},
        {QStringLiteral("mimetypes"), QStringLiteral("application-x-varnel-script"),
         [](int size) { return fileTypeIcon(Sheet::Script, size); }},
        {QStringLiteral("mimetypes"), QStringLiteral("application-x-varnel-tone-settings"),
         [](int size) { return fileTypeIcon(Sheet::Settings, size); }},
    };
    // Sizes are checked one by one as they are reached, so icons of the sizes before a bad one are
    // already written when the program ends with status 2.
    for (const QString& sizeText : arguments.mid(4)) {
        bool ok = false;
        const int size = sizeText.toInt(&ok);
        if (!ok || size <= 0) {
            std::fprintf(stderr, "varnel_icons: not a size: %s\n", qPrintable(sizeText));
            return 2;
        }
        for (const Icon& icon : icons) {
            if (!writeIcon(folder, icon.context, icon.name, size, icon.draw(size)))
                return 1;
        }
    }
    return 0;
}
