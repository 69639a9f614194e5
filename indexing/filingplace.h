#pragma once
// Naming and placing a control of the filing panel or of the document directory window.
#include "platform/twips.h"

#include <QString>

template <typename W>
W* Place(W* w, const char* name, double left, double top, double width, double height) {
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(Twips::Rect(left, top, width, height));
    return w;
}
