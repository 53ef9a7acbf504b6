/*
 * Runs a compiled procedure as a small stack machine. For each assignment, Evaluate feeds the
 * instructions to Step, which pushes values or combines those on top of the operand stack; Run
 * then moves the result into the target's variable slot. Slot 0 collects the answer and the
 * arguments start at slot 1. The first fault ends the run, and one text budget is shared by the
 * joins of the whole run.
 */
#include "components/script_engine_runner.h"

#include "components/script_engine.h"
#include "components/script_engine_operators.h"

namespace components::script {
namespace {

class Frame {
 public:
  Frame(const Procedure& procedure, std::vector<Value> arguments)
      : procedure_(procedure),
        variables_(procedure.variableNames.size()),
        budget_(kMaxRunTextUnits) {
    // Argument i goes to slot i + 1, so the procedure must have more variable slots than there are
    // arguments.
    for (size_t i = 0; i < arguments.size(); ++i)
      variables_[i + 1] = std::move(arguments[i]);
  }

  ScriptError Run(Value* result) {
    for (const Assignment& assignment : procedure_.body) {
      ScriptError fault = Evaluate(assignment.expression);
      if (fault.Failed()) {
        fault.line = assignment.line;
        return fault;
      }
      variables_[assignment.target] = std::move(stack_.back());
      // The next expression must start on an empty stack; the element moved from above is still on
      // it.
      stack_.clear();
    }
    *result = std::move(variables_[0]);
    return NoFault();
  }

 private:
  ScriptError Evaluate(const std::vector<Instruction>& expression) {
    for (const Instruction& instruction : expression) {
      if (ScriptError fault = Step(instruction); fault.Failed()) return fault;
    }
    return NoFault();
  }

  ScriptError Step(const Instruction& instruction) {
    switch (instruction.operation) {
      case Operation::kPushConstant:
        stack_.push_back(procedure_.constants[instruction.operand]);
        return NoFault();
      case Operation::kPushVariable:
        stack_.push_back(variables_[instruction.operand]);
        return NoFault();
      case Operation::kNegate:
        return Negate(stack_.back(), &stack_.back());
      case Operation::kConcatenate:
        return Binary([this](const Value& left, const Value& right, Value* out) {
          return Join(left, right, &budget_, out);
        });
      default:
        // Whatever has no case above is taken as a two-operand operator, so a new operation that
        // pushes or takes one value needs its own case.
        return Binary([&instruction](const Value& left, const Value& right, Value* out) {
          return Calculate(instruction.operation, left, right, out);
        });
    }
  }

  // Replaces the two values on top of the stack by the operator's result.
  template <class Operator>
  ScriptError Binary(Operator apply) {
    // The right operand was pushed last: 7 then 2 arrive as left 7 and right 2, and the result
    // replaces the 7. Left and out are the same slot, so an operator must finish reading left
    // before it writes.
    const Value right = std::move(stack_.back());
    stack_.pop_back();
    return apply(stack_.back(), right, &stack_.back());
  }

  const Procedure& procedure_;
  std::vector<Value> variables_;
  std::vector<Value> stack_;
  TextBudget budget_;
};

}  // namespace

ScriptError Execute(const Procedure& procedure, std::vector<Value> arguments, Value* result) {
  return Frame(procedure, std::move(arguments)).Run(result);
}

}  // namespace components::script
