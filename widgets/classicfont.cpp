#include "widgets/classicfont.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionGroupBox>
#include <qdrawutil.h>

#include <map>
#include <utility>

namespace {
const QString ClassicFamily = QStringLiteral("MS Sans Serif");
constexpr double ClassicPointSize = 8.25;
// The classic colour of disabled text (&H808080).
const QColor ClassicGrayText(0x80, 0x80, 0x80);

// The application's style with the classic controls' proportions: list boxes show
// their icons at the small-icon size (folder lists keep one text line per entry),
// titled frames are drawn as classic frames, dialog buttons carry no icons and disabled
// captions are greyed as classic ones were; the standard icons are built once.
class ClassicStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void polish(QWidget* widget) override {
        QProxyStyle::polish(widget);
        if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            if (!view->iconSize().isValid()) {
                const int small = pixelMetric(PM_SmallIconSize, nullptr, view);
                view->setIconSize(QSize(small, small));
            }
        }
    }
    // Disabled captions in the classic dark grey: the base style's light grey all but
    // vanishes on the grey (&HC0C0C0) of the dialogs.
    void polish(QPalette& palette) override {
        QProxyStyle::polish(palette);
        for (const QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(QPalette::Disabled, role, ClassicGrayText);
    }
    using QProxyStyle::polish;

    // Message and input boxes show plain captions on their buttons, as classic ones did;
    // a disabled caption is etched, a light copy of it below and to its right.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
        if (hint == SH_EtchDisabledText) return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

    // A titled frame runs its border through the middle of its title, which stands a
    // little in from the left edge; the frame's own controls then have the room above
    // them that their places assume.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        if (const auto* box = ClassicGroupBox(control, option)) {
            const QFontMetrics& fm = box->fontMetrics;
            const QRect& r = box->rect;
            const int h = fm.height();
            switch (part) {
            case SC_GroupBoxLabel:
                return QRect(r.left() + h / 2, r.top(),
                             fm.horizontalAdvance(QString(box->text).remove(QLatin1Char('&'))) + 4,
                             h);
            case SC_GroupBoxFrame:
                return r.adjusted(0, h / 2, 0, 0);
            case SC_GroupBoxContents:
                return r.adjusted(2, h, -2, -2);
            default:
                break;
            }
        }
        return QProxyStyle::subControlRect(control, option, part, widget);
    }
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        const auto* box = ClassicGroupBox(control, option);
        if (!box) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const QRect label = subControlRect(control, option, SC_GroupBoxLabel, widget);
        painter->save();
        painter->setClipRegion(QRegion(box->rect).subtracted(QRegion(label)));
        // The etched line of the classic frame: a dark line with a light one inside it.
        qDrawShadeRect(painter, subControlRect(control, option, SC_GroupBoxFrame, widget),
                       box->palette, true, 1, 0);
        painter->restore();
        proxy()->drawItemText(painter, label, Qt::AlignCenter | Qt::TextShowMnemonic, box->palette,
                              box->state & State_Enabled, box->text, QPalette::WindowText);
    }

    // The base style builds a standard icon from its images on every request, and each
    // sub-window (its system menu and buttons) and menu bar (its extension button) asks
    // for its own: each is built once and kept, per layout direction (some are mirrored).
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        const Qt::LayoutDirection direction = option   ? option->direction
                                              : widget ? widget->layoutDirection()
                                                       : QGuiApplication::layoutDirection();
        const std::pair<int, int> key{int(icon), int(direction)};
        auto kept = icons_.find(key);
        if (kept == icons_.end())
            kept = icons_.emplace(key, QProxyStyle::standardIcon(icon, option, widget)).first;
        return kept->second;
    }

private:
    mutable std::map<std::pair<int, int>, QIcon> icons_;

    // A group box with a title and without a check box or flat look, else nullptr.
    static const QStyleOptionGroupBox* ClassicGroupBox(ComplexControl control,
                                                       const QStyleOptionComplex* option) {
        if (control != CC_GroupBox) return nullptr;
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        if (!box || box->text.isEmpty() || (box->subControls & SC_GroupBoxCheckBox) ||
            (box->features & QStyleOptionFrame::Flat))
            return nullptr;
        return box;
    }
};
} // namespace

QStringList ClassicFontFamilies() {
    return {QStringLiteral("Microsoft Sans Serif"),
            QStringLiteral("Liberation Sans"),
            QStringLiteral("Arimo"),
            QStringLiteral("Arial"),
            QStringLiteral("Nimbus Sans"),
            QStringLiteral("Nimbus Sans L"),
            QStringLiteral("Helvetica"),
            QStringLiteral("DejaVu Sans")};
}

QString ClassicFontFamily() {
    // Installed names may carry their foundry ("Nimbus Sans [urw]").
    QStringList installed;
    for (const QString& name : QFontDatabase::families()) {
        const qsizetype foundry = name.indexOf(QLatin1String(" ["));
        installed << (foundry < 0 ? name : name.left(foundry));
    }
    for (const QString& family : ClassicFontFamilies())
        if (installed.contains(family, Qt::CaseInsensitive)) return family;
    return QString();
}

void ApplyClassicFont() {
    const QString family = ClassicFontFamily();
    if (!family.isEmpty()) QFont::insertSubstitution(ClassicFamily, family);
    QApplication::setFont(ClassicFont(ClassicPointSize));
    QApplication::setStyle(new ClassicStyle(QApplication::style()->name()));
}

QFont ClassicFont(double points) {
    QFont font(ClassicFamily);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    return font;
}
