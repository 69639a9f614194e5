#pragma once
// A box that stops typing at a number of characters but shows whatever text the program
// puts into it whole (QLineEdit's maxLength would cut it). A text put in longer than the
// limit may still be edited: it is shortened or changed as the user types, and once it
// fits, typing stops at the limit again.
#include <QValidator>

class QLineEdit;

class TypedLengthValidator : public QValidator {
public:
    TypedLengthValidator(int limit, QObject* parent) : QValidator(parent), limit_(limit) {}
    State validate(QString& input, int& pos) const override;

private:
    int limit_;
};

// Sets a box up to show any text whole and take at most limit typed characters (0: any).
void LimitTyping(QLineEdit* box, int limit);
