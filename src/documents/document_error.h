// SPDX-License-Identifier: MIT
#pragma once
// The one error of the document layer: what is wrong with the document, in
// words a user can act on. Thrown where a part cannot be read or written,
// caught where the outcome is made, so that no output is written.

#include <stdexcept>

#include <QString>

namespace dovetta::documents {

class DocumentError : public std::runtime_error {
 public:
  explicit DocumentError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

}  // namespace dovetta::documents
