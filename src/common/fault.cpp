/*
 * Turns run-time error numbers into the Russian texts a user reads. A Fault built from a number
 * alone takes its description from the table here, while one with its own description keeps it.
 * The trap in the header then has label, number, description and step joined into one message
 * line, and a display that needs plain line breaks converts them last.
 */
#include "common/fault.h"

namespace tabulon::common {

QString StandardDescription(int number) {
  switch (number) {
    case err::InvalidCall: return QStringLiteral("Недопустимый вызов процедуры или недопустимый аргумент");
    case err::Overflow: return QStringLiteral("Переполнение");
    case err::OutOfMemory: return QStringLiteral("Недостаточно памяти");
    case err::SubscriptOutOfRange: return QStringLiteral("Индекс выходит за пределы допустимого диапазона");
    case err::DivisionByZero: return QStringLiteral("Деление на ноль");
    case err::TypeMismatch: return QStringLiteral("Несоответствие типа");
    case err::FileNotFound: return QStringLiteral("Файл не найден");
    case err::PermissionDenied: return QStringLiteral("Отказано в разрешении");
    case err::PathFileAccess: return QStringLiteral("Ошибка доступа к пути/файлу");
    case err::PathNotFound: return QStringLiteral("Путь не найден");
    case err::ObjectNotSet: return QStringLiteral("Не задана переменная объекта или переменная блока With");
    case err::InvalidPropertyValue: return QStringLiteral("Недопустимое значение свойства");
    case err::PrinterError: return QStringLiteral("Ошибка принтера");
    case err::ClipboardRefused: return QStringLiteral("Не удается открыть буфер обмена");
    case err::ValueOutOfRange: return QStringLiteral("Значение вне допустимого диапазона");
    case err::NoSuchMember: return QStringLiteral("Запрашиваемый номер семейства не существует");
    // err::Workbook (1004) has no case of its own and gets this general text too, so such a fault
    // says more when raised with its own description.
    default: return QStringLiteral("Ошибка, определяемая приложением или объектом");
  }
}

Fault::Fault(int number) : Fault(number, StandardDescription(number)) {}

// what_ is built from the member description_, since the parameter has already been moved from;
// this relies on description_ being declared before what_.
Fault::Fault(int number, QString description, QString detail)
    : number_(number), description_(std::move(description)), detail_(std::move(detail)), what_(description_.toUtf8()) {}

QString WithLfLineBreaks(QString text) {
  text.replace(QString::fromUtf16(kMessageLineBreak), QStringLiteral("\n"));
  return text;
}

// Overflow in step 3 of Numeric gives "Ошибка функции Numeric №6, 'Переполнение', строка 3". The
// fault's detail stays out.
QString FaultMessage(QStringView label, const Fault& fault, int step) {
  return QStringLiteral("Ошибка функции ") + label.toString() + QStringLiteral(" №") + QString::number(fault.number()) +
         QStringLiteral(", '") + fault.description() + QStringLiteral("', строка ") + QString::number(step);
}

}  // namespace tabulon::common
