// The program's failure rule.
//
// A fault carries a run-time error number and its description. Routines that
// own a label run their body under a trap: the body marks each step as it
// begins, and a fault raised anywhere inside (also deep inside a helper that
// does not trap) is reported once, through the message sink, as
//   "Ошибка функции <label> №<number>, '<description>', строка <step>"
// after which the routine ends with its empty value.
//
//   void Numeric(Field& element) {
//     Trap(sink, u"Numeric", [&](Steps& at) {
//       at(3); QString text = ...;
//       at(4); if (text == u"0") text = u"1"_s;
//       at(5); element.setText(text);
//     });
//   }
#pragma once

#include <QString>

#include <exception>
#include <new>
#include <type_traits>
#include <utility>

namespace tabulon::common {

// Run-time error numbers used by the program.
namespace err {
inline constexpr int InvalidCall = 5;        // invalid procedure call or argument
inline constexpr int Overflow = 6;
inline constexpr int OutOfMemory = 7;
inline constexpr int SubscriptOutOfRange = 9;  // no member of that name or number (a sheet)
inline constexpr int DivisionByZero = 11;
inline constexpr int TypeMismatch = 13;
inline constexpr int FileNotFound = 53;
inline constexpr int PermissionDenied = 70;
inline constexpr int PathFileAccess = 75;
inline constexpr int PathNotFound = 76;
inline constexpr int ObjectNotSet = 91;      // object variable not set
inline constexpr int InvalidPropertyValue = 380;
inline constexpr int PrinterError = 482;
inline constexpr int ClipboardRefused = 521;  // the clipboard cannot be opened (taken)
// Errors of the workbook side (what the spreadsheet application reports when
// it cannot open a workbook or take its sheet).
inline constexpr int Workbook = 1004;
// Errors of the document side: a value the word processor refuses, a member
// of a collection that does not exist (a cell or column outside the table).
inline constexpr int ValueOutOfRange = 4608;
inline constexpr int NoSuchMember = 5941;
}  // namespace err

// The standard description of a run-time error number ("Переполнение" for 6).
// Unknown numbers give "Ошибка, определяемая приложением или объектом".
QString StandardDescription(int number);

class Fault : public std::exception {
 public:
  // A fault with the standard description of its number.
  explicit Fault(int number);
  // A fault with a description of its own (for example one that names the
  // file or the cell that is wrong), and optionally the technical detail of
  // what a reader found (not part of the message; the batch command shows it
  // with --verbose).
  Fault(int number, QString description, QString detail = {});

  int number() const noexcept { return number_; }
  const QString& description() const noexcept { return description_; }
  const QString& detail() const noexcept { return detail_; }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  int number_;
  QString description_;
  QString detail_;
  QByteArray what_;
};

// A fault of a module that says which of its operations failed, so that a
// caller that numbers its own steps can tell the part of a call that failed
// (the conversion: which step of the Start handler to show).
template <class Operation>
class OperationFault : public Fault {
 public:
  OperationFault(Operation operation, const Fault& fault) : Fault(fault), operation_(operation) {}
  Operation operation() const noexcept { return operation_; }

 private:
  Operation operation_;
};

// Runs `body` as `operation`: a Fault raised inside, or an exhausted memory,
// leaves it as an OperationFault of that operation. One raised by an inner
// operation of the same module keeps its own.
template <class Operation, class Body>
decltype(auto) AsOperation(Operation operation, Body&& body) {
  try {
    return std::forward<Body>(body)();
  } catch (const OperationFault<Operation>&) {
    throw;
  } catch (const Fault& fault) {
    throw OperationFault<Operation>(operation, fault);
  } catch (const std::bad_alloc&) {
    throw OperationFault<Operation>(operation, Fault(err::OutOfMemory));
  }
}

// Every line break of the program's messages: LF followed by CR.
inline constexpr char16_t kMessageLineBreak[] = u"\n\r";

// The text with each message line break as one LF, for a display that breaks
// lines there (a console, a message box).
QString WithLfLineBreaks(QString text);

// Where messages go: a modal message box in the program, a recording list in
// tests, standard error in the batch command.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void Show(const QString& text) = 0;
  // The message of a trapped fault; a sink that has room for the fault's
  // detail may show it too.
  virtual void ShowFault(const QString& message, const Fault& /*fault*/) { Show(message); }
};

// "Ошибка функции " + label + " №" + number + ", '" + description + "', строка " + step
QString FaultMessage(QStringView label, const Fault& fault, int step);

// The step that has begun in a trapped routine; the routine marks each step
// as it begins.
class Steps {
 public:
  void operator()(int step) noexcept { current_ = step; }
  int current() const noexcept { return current_; }

 private:
  int current_ = 0;
};

// Runs body(Steps&) under the trap of the routine `label`. On a fault the
// message goes to `sink` and the trap returns the empty value of the body's
// result type (false, empty text, 0, or nothing). Returns whatever the body
// returned otherwise.
template <class Body>
auto Trap(MessageSink& sink, QStringView label, Body&& body) {
  using Result = std::invoke_result_t<Body, Steps&>;
  Steps at;
  auto report = [&](const Fault& fault) { sink.ShowFault(FaultMessage(label, fault, at.current()), fault); };
  try {
    return std::forward<Body>(body)(at);
  } catch (const Fault& fault) {
    report(fault);
  } catch (const std::bad_alloc&) {
    report(Fault(err::OutOfMemory));
  }
  if constexpr (!std::is_void_v<Result>) return Result{};
}

// Like Trap, but tells whether the body ran to its end, and hands out the
// fault to a caller that has more to do after it (the Start handler still
// restores its caption and cleans up after its message).
template <class Body>
bool TrapCompleted(MessageSink& sink, QStringView label, Body&& body) {
  bool completed = false;
  Trap(sink, label, [&](Steps& at) {
    std::forward<Body>(body)(at);
    completed = true;
  });
  return completed;
}

}  // namespace tabulon::common
