#include "typedlength.h"

#include <QLineEdit>
#include <limits>

QValidator::State TypedLengthValidator::validate(QString& input, int&) const {
    // An input the validator refuses is undone only when the text before it was acceptable,
    // so a longer text the program put in stays editable.
    return input.size() <= limit_ ? Acceptable : Invalid;
}

void LimitTyping(QLineEdit* box, int limit) {
    box->setMaxLength(std::numeric_limits<int>::max());
    box->setValidator(limit > 0 ? new TypedLengthValidator(limit, box) : nullptr);
}
