// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QValidator>

// Accepts only texts that the equipment holds one byte per character.
class Latin1Validator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};
