/*
 * Checks how an exception thrown inside a trapped body becomes one message line for the user. In
 * the trap tests a body announces its current step through the Steps argument and then throws; the
 * trap hands the finished text to a RecordingSink and a plain value back to the caller, and the
 * test reads both. The other tests cover descriptions looked up by number, the tagging of faults
 * with an operation, and message line breaks. Each trapping test has its own sink, so its message
 * indices start at zero.
 */
#include "common/fault.h"

#include "support/stand_ins.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>

namespace tabulon::common {
namespace {

using support::RecordingSink;

// Only a number is passed to the constructor, so the description has to be derived from it.
TEST(FaultTest, StandardNumbersCarryTheirRussianDescriptions) {
  const std::pair<int, const char*> cases[] = {
      {6, "Переполнение"},
      {11, "Деление на ноль"},
      {13, "Несоответствие типа"},
      {53, "Файл не найден"},
      {380, "Недопустимое значение свойства"},
  };
  for (const auto& [number, description] : cases) {
    const common::Fault fault(number);
    EXPECT_EQ(fault.number(), number);
    EXPECT_EQ(fault.description(), QString::fromUtf8(description)) << number;
  }
}

TEST(FaultTest, TrapShowsTheExactMessageWithTheStepThatHadBegun) {
  RecordingSink sink;
  // Stays false only if control leaves the body at the throw.
  bool afterFault = false;
  common::Trap(sink, u"Form_Load", [&](common::Steps& at) {
    at(2);
    // The later call replaces step 2, so the message ends in "строка 10".
    at(10);
    throw common::Fault(common::err::FileNotFound);
    afterFault = true;
  });
  EXPECT_FALSE(afterFault);
  ASSERT_EQ(sink.messages.size(), 1);
  EXPECT_EQ(sink.messages[0], QStringLiteral("Ошибка функции Form_Load №53, 'Файл не найден', строка 10"));
}

TEST(FaultTest, TrappedFunctionReturnsItsEmptyValueAfterAFault) {
  RecordingSink sink;
  // The return type is spelled out because a lambda that only throws would deduce void, leaving
  // Trap no value type to return.
  const QString text = common::Trap(sink, u"ReadIni", [&](common::Steps& at) -> QString {
    at(3);
    // A description given with the number takes the place of the standard one.
    throw common::Fault(common::err::PathFileAccess, QStringLiteral("Нет доступа к «a.ini»"));
  });
  EXPECT_TRUE(text.isEmpty());
  EXPECT_EQ(sink.messages.value(0), QStringLiteral("Ошибка функции ReadIni №75, 'Нет доступа к «a.ini»', строка 3"));

  // The same sink goes on, so this message lands at index 1. The label is copied whole, spaces
  // included.
  const bool flag = common::Trap(sink, u"ShowOpen класса CommonDialog", [&](common::Steps& at) -> bool {
    at(9);
    throw common::Fault(common::err::Overflow);
  });
  EXPECT_FALSE(flag);
  EXPECT_EQ(sink.messages.value(1),
            QStringLiteral("Ошибка функции ShowOpen класса CommonDialog №6, 'Переполнение', строка 9"));
}

TEST(FaultTest, AFaultInAnUntrappedHelperIsReportedWithTheCallersStep) {
  RecordingSink sink;
  // Taking the caller's Steps by reference lets step 30 overwrite the caller's 28.
  auto helper = [](common::Steps& at) {
    at(30);  // a helper that carries out its caller's numbered steps
    throw common::Fault(common::err::Workbook, QStringLiteral("Файл «x.xls» повреждён"));
  };
  const bool completed = common::TrapCompleted(sink, u"Command_start_Click", [&](common::Steps& at) {
    at(28);
    helper(at);
  });
  EXPECT_FALSE(completed);
  EXPECT_EQ(sink.messages.value(0),
            QStringLiteral("Ошибка функции Command_start_Click №1004, 'Файл «x.xls» повреждён', строка 30"));
}

TEST(FaultTest, NestedRoutinesReportUnderTheirOwnLabelAndTheCallerGoesOn) {
  RecordingSink sink;
  int outerSteps = 0;
  // The inner trap ends the fault, so the outer body carries on to its own step 3 and counts as
  // completed. The reported step 3 is the inner one: the outer body was still at step 2 when the
  // message was made.
  auto inner = [&] {
    common::Trap(sink, u"Numeric", [&](common::Steps& at) {
      at(3);
      throw common::Fault(common::err::Overflow);
    });
  };
  const bool completed = common::TrapCompleted(sink, u"Text_cells_Change", [&](common::Steps& at) {
    at(2);
    inner();
    at(3);
    ++outerSteps;
  });
  EXPECT_TRUE(completed);
  EXPECT_EQ(outerSteps, 1);
  ASSERT_EQ(sink.messages.size(), 1);
  EXPECT_EQ(sink.messages[0], QStringLiteral("Ошибка функции Numeric №6, 'Переполнение', строка 3"));
}

// std::bad_alloc carries no number, so the trap supplies 7 and its description, and still reports
// the step reached.
TEST(FaultTest, RunningOutOfMemoryIsReportedAsError7) {
  RecordingSink sink;
  common::Trap(sink, u"Settings", [&](common::Steps& at) {
    at(17);
    throw std::bad_alloc();
  });
  EXPECT_EQ(sink.messages.value(0), QStringLiteral("Ошибка функции Settings №7, 'Недостаточно памяти', строка 17"));
}

// A module's operation fault: what went wrong kept whole, which operation
// added; an inner operation of the same module keeps its own.
TEST(FaultTest, AnOperationFaultKeepsTheFaultAndNamesTheOperation) {
  enum class Operation { Outer, Inner };
  using OperationFaultOf = OperationFault<Operation>;
  // Copies the fault out of the handler so it can be examined afterwards; nullopt means that
  // nothing was thrown.
  const auto caught = [](auto&& body) -> std::optional<OperationFaultOf> {
    try {
      body();
    } catch (const OperationFaultOf& fault) {
      return fault;
    }
    return std::nullopt;
  };

  const auto plain = caught([] {
    AsOperation(Operation::Outer, [] { throw Fault(err::Workbook, QStringLiteral("Книга повреждена"), QStringLiteral("bad CRC")); });
  });
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->operation(), Operation::Outer);
  EXPECT_EQ(plain->number(), err::Workbook);
  EXPECT_EQ(plain->description(), QStringLiteral("Книга повреждена"));
  EXPECT_EQ(plain->detail(), QStringLiteral("bad CRC"));

  const auto inner = caught([] {
    // The inner call tags the fault first, and the outer one must pass a tagged fault on unchanged
    // rather than put Outer over Inner.
    AsOperation(Operation::Outer, [] { AsOperation(Operation::Inner, [] { throw Fault(err::Overflow); }); });
  });
  ASSERT_TRUE(inner.has_value());
  EXPECT_EQ(inner->operation(), Operation::Inner);

  // An exception without a number is also turned into an operation fault, here with OutOfMemory.
  const auto memory = caught([] { AsOperation(Operation::Outer, [] { throw std::bad_alloc(); }); });
  ASSERT_TRUE(memory.has_value());
  EXPECT_EQ(memory->operation(), Operation::Outer);
  EXPECT_EQ(memory->number(), err::OutOfMemory);

  // Without an exception the body's result passes straight through.
  EXPECT_EQ(AsOperation(Operation::Outer, [] { return 42; }), 42);
}

TEST(FaultTest, AMessageLineBreakIsLfThenCrAndShowsAsOneLf) {
  // fromUtf16 is given no length, so it reads the constant up to its terminating zero.
  const QString text = QStringLiteral("Один.") + QString::fromUtf16(kMessageLineBreak) + QStringLiteral("Два.");
  EXPECT_EQ(text, QStringLiteral("Один.\n\rДва."));
  EXPECT_EQ(WithLfLineBreaks(text), QStringLiteral("Один.\nДва."));
}

}  // namespace
}  // namespace tabulon::common
