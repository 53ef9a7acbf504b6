/*
 * Compiles script text into procedures whose expressions are postfix instructions: operands are
 * emitted before the operator that uses them. The code is cut into lines and tokens, and each line
 * that has tokens is a header, an assignment or an end, judged by its first token and by whether a
 * function is open. Assignments share the open function's constants and variable table, which
 * numbers names as they appear. The first fault stops the compilation, and the caller's list
 * receives procedures only when the whole text has compiled.
 */
#include "components/script_engine_compiler.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "com/format.h"
#include "com/numbers.h"
#include "com/text.h"
#include "components/script_engine.h"
#include "components/script_engine_lexer.h"

namespace components::script {
namespace {

constexpr std::u16string_view kFunction = u"Function";
constexpr std::u16string_view kEnd = u"End";

// The kind is tested first, so a quoted text that spells a keyword is not taken for one.
bool IsKeyword(const Token& token, std::u16string_view keyword) {
  return token.kind == TokenKind::kName && com::EqualsNoCase(token.text, keyword);
}

// Function names, parameters, assignment targets and variables in expressions all pass this test,
// which keeps the two keywords from being used as names.
bool IsName(const Token& token) {
  return token.kind == TokenKind::kName && !IsKeyword(token, kFunction) && !IsKeyword(token, kEnd);
}

ScriptError SyntaxError(std::u16string_view description, LONG line) {
  return Fault(SCRIPT_E_SYNTAX, u"Syntax error: " + std::u16string(description), line);
}

// The variables of the function being compiled, numbered as Procedure says.
// Names compare without regard to letter case.
class VariableTable {
 public:
  // The function's own name and its parameters; false when the name is taken.
  bool Declare(std::u16string_view name) { return Add(name, true, 0).second; }
  uint32_t ForAssignment(std::u16string_view name) {
    const uint32_t index = Add(name, true, 0).first;
    // The name may already be in the table from an earlier read, which entered it as unassigned.
    // Setting the flag here lets a line read a name that only a later line assigns.
    assigned_[index] = true;
    return index;
  }
  // The line is stored only when the name is new, so later reads do not change the place a fault
  // points to.
  uint32_t ForRead(std::u16string_view name, LONG line) { return Add(name, false, line).first; }

  // A fault for the first name that is read and is neither the function's own,
  // a parameter, nor assigned anywhere in the function: a misspelt name is then
  // a fault when the code is added, not a silent Empty at every run.
  ScriptError CheckDefined() const {
    for (size_t i = 0; i < names_.size(); ++i) {
      if (!assigned_[i])
        return SyntaxError(u"the name '" + names_[i] + u"' is not defined", firstRead_[i]);
    }
    return NoFault();
  }

  // This empties the table's name list, so it must come after CheckDefined, which walks that list.
  std::vector<std::u16string> TakeNames() { return std::move(names_); }

 private:
  // The index of `name`, added when new; the flag tells whether it was added.
  std::pair<uint32_t, bool> Add(std::u16string_view name, bool assigned, LONG line) {
    // Numbers follow the order of first appearance. For the header "Label(Name, Length)", Label is
    // 0, Name 1 and Length 2, and the first new name in the body becomes 3.
    const auto index = static_cast<uint32_t>(names_.size());
    // The upper-case form is only the key; the spelling first met is kept for messages and for the
    // finished procedure.
    const auto [found, added] = indices_.try_emplace(com::ToUpper(name), index);
    if (!added) return {found->second, false};
    names_.emplace_back(name);
    assigned_.push_back(assigned);
    firstRead_.push_back(line);
    return {index, true};
  }

  std::unordered_map<std::u16string, uint32_t> indices_;
  std::vector<std::u16string> names_;
  std::vector<bool> assigned_;
  std::vector<LONG> firstRead_;
};

// Compiles the expression that starts at tokens[at] and must run to the end of
// the line, by recursive descent over the precedence levels (loosest first):
// "&"; "+" and "-"; "*" and "/"; unary "-"; numbers, texts, names and
// parentheses. Only parentheses nest, so the depth of the descent is bounded.
class ExpressionCompiler {
 public:
  ExpressionCompiler(const std::vector<Token>& tokens, size_t at, LONG line, Procedure* procedure,
                     VariableTable* variables, std::vector<Instruction>* code)
      : tokens_(tokens),
        at_(at),
        line_(line),
        procedure_(procedure),
        variables_(variables),
        code_(code) {}

  ScriptError CompileToEnd() {
    if (ScriptError fault = Join(); fault.Failed()) return fault;
    // Tokens can be left over after a complete expression, as in "1 2" or "(1))", where no level
    // recognises the next token as an operator.
    if (at_ < tokens_.size()) return Fail(u"expected an operator or the end of the line");
    return NoFault();
  }

 private:
  struct Level {
    char16_t symbol;
    Operation operation;
  };

  const Token* Next() const { return at_ < tokens_.size() ? &tokens_[at_] : nullptr; }

  // The operation of the next token when it is one of `levels`' symbols.
  template <size_t N>
  std::optional<Operation> NextOperator(const Level (&levels)[N]) const {
    const Token* next = Next();
    if (!next) return std::nullopt;
    for (const Level& level : levels) {
      if (next->Is(level.symbol)) return level.operation;
    }
    return std::nullopt;
  }

  // operand { operator operand }, left to right.
  template <size_t N>
  ScriptError Chain(const Level (&levels)[N], ScriptError (ExpressionCompiler::*operand)()) {
    if (ScriptError fault = (this->*operand)(); fault.Failed()) return fault;
    // Emitting the operator straight after its right operand groups to the left: "10 - 4 - 3"
    // becomes 10, 4, subtract, 3, subtract, which gives 3 and not 9.
    while (const std::optional<Operation> operation = NextOperator(levels)) {
      ++at_;
      if (ScriptError fault = (this->*operand)(); fault.Failed()) return fault;
      Emit(*operation);
    }
    return NoFault();
  }

  ScriptError Join() {
    static constexpr Level kLevels[] = {{u'&', Operation::kConcatenate}};
    return Chain(kLevels, &ExpressionCompiler::Sum);
  }

  ScriptError Sum() {
    static constexpr Level kLevels[] = {{u'+', Operation::kAdd}, {u'-', Operation::kSubtract}};
    return Chain(kLevels, &ExpressionCompiler::Product);
  }

  ScriptError Product() {
    static constexpr Level kLevels[] = {{u'*', Operation::kMultiply}, {u'/', Operation::kDivide}};
    return Chain(kLevels, &ExpressionCompiler::Signed);
  }

  ScriptError Signed() {
    // Leading minus signs are counted in a loop rather than by recursion, so a long run of them
    // does not deepen the stack. One negation is emitted for each, after the operand, so "--5"
    // pushes 5 and negates it twice.
    size_t negations = 0;
    for (; Next() && Next()->Is(u'-'); ++at_)
      ++negations;
    if (ScriptError fault = Primary(); fault.Failed()) return fault;
    for (; negations > 0; --negations)
      Emit(Operation::kNegate);
    return NoFault();
  }

  ScriptError Primary() {
    const Token* token = Next();
    if (!token) return Fail(u"expected an expression before the end of the line");
    // The token is consumed before its kind is examined. The pointer stays usable because the
    // token list does not change while an expression is compiled.
    ++at_;
    switch (token->kind) {
      case TokenKind::kNumber:
        return Number(*token);
      case TokenKind::kText:
        PushConstant(Value(Variant(TextOfToken(*token))));
        return NoFault();
      case TokenKind::kName:
        if (!IsName(*token)) return Fail(u"'" + std::u16string(token->text) + u"' is a keyword");
        Emit(Operation::kPushVariable, variables_->ForRead(token->text, line_));
        return NoFault();
      case TokenKind::kSymbol:
        break;
    }
    if (!token->Is(u'(')) return Fail(u"expected an expression");
    return Parenthesised();
  }

  ScriptError Parenthesised() {
    // The count starts at 0, so 64 open parentheses pass and the 65th is refused before the
    // descent goes further. A fault leaves the count raised, which does no harm because
    // compilation ends there.
    if (++depth_ > kMaxScriptNesting) {
      return Fail(com::FormatW(u"parentheses are nested deeper than %d", kMaxScriptNesting));
    }
    // Inside parentheses the descent starts again at the loosest level, so "(1 & 2) * 3" joins
    // before it multiplies.
    if (ScriptError fault = Join(); fault.Failed()) return fault;
    if (!Next() || !Next()->Is(u')')) return Fail(u"expected ')'");
    ++at_;
    --depth_;
    return NoFault();
  }

  // An integer that fits 32 bits is a VT_I4, any other number a VT_R8.
  ScriptError Number(const Token& token) {
    // The conversion reads up to a terminating zero, which a view into the code does not have at
    // its end, so the literal is copied first.
    const std::u16string literal(token.text);
    const double value = ::wcstod(literal.c_str(), nullptr);
    if (!std::isfinite(value)) return Fail(u"a number is beyond the range of numbers");
    // The spelling decides as well as the size: "2.0" and "1e3" are reals although their values
    // are whole. 2147483647 is still an integer, while 2147483648 becomes a real.
    const bool integral = literal.find_first_of(u".eE") == std::u16string::npos;
    if (integral && value <= INT32_MAX) {
      PushConstant(Value::Integer(static_cast<LONG>(value)));
    } else {
      PushConstant(Value::Real(value));
    }
    return NoFault();
  }

  void PushConstant(Value value) {
    // The operand is the position the constant is about to take, so the size must be read before
    // the push. Positions run on through all the function's expressions.
    Emit(Operation::kPushConstant, static_cast<uint32_t>(procedure_->constants.size()));
    procedure_->constants.push_back(std::move(value));
  }

  void Emit(Operation operation, uint32_t operand = 0) {
    code_->push_back(Instruction{operation, operand});
  }

  ScriptError Fail(std::u16string_view description) const {
    return SyntaxError(description, line_);
  }

  const std::vector<Token>& tokens_;
  size_t at_;
  LONG line_;
  Procedure* procedure_;
  VariableTable* variables_;
  std::vector<Instruction>* code_;
  int depth_ = 0;
};

// A function between its header and its "End Function".
struct OpenProcedure {
  Procedure procedure;
  VariableTable variables;
};

class CodeCompiler {
 public:
  ScriptError Compile(std::u16string_view code, std::vector<Procedure>* procedures) {
    std::vector<Token> tokens;
    LONG lineNumber = 0;
    // The bound includes the size itself, so empty code and the text after a final line feed each
    // count as one empty line. Moving start past end then finishes the loop.
    for (size_t start = 0; start <= code.size(); ++lineNumber) {
      size_t end = code.find(u'\n', start);
      if (end == std::u16string_view::npos) end = code.size();
      std::u16string_view line = code.substr(start, end - start);
      if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
      start = end + 1;
      if (ScriptError fault = SplitTokens(line, lineNumber + 1, &tokens); fault.Failed()) {
        return fault;
      }
      // Statement reads the first token without a check, so lines without tokens must be dropped
      // here. They still advance the line number.
      if (tokens.empty()) continue;
      if (ScriptError fault = Statement(tokens, lineNumber + 1); fault.Failed()) return fault;
    }
    if (open_) {
      // The fault names the header's line, since the end of the code says little about which
      // function was left open.
      return SyntaxError(u"'Function " + open_->procedure.name + u"' has no 'End Function'",
                         open_->procedure.line);
    }
    for (Procedure& procedure : compiled_)
      procedures->push_back(std::move(procedure));
    return NoFault();
  }

 private:
  ScriptError Statement(const std::vector<Token>& tokens, LONG line) {
    if (!open_) {
      if (!IsKeyword(tokens[0], kFunction)) {
        return SyntaxError(u"expected 'Function': code outside a function", line);
      }
      return Begin(tokens, line);
    }
    if (IsKeyword(tokens[0], kEnd)) return Finish(tokens, line);
    if (IsKeyword(tokens[0], kFunction)) {
      return SyntaxError(u"expected 'End Function' before another 'Function'", line);
    }
    return Assign(tokens, line);
  }

  // Function NAME ( [P1 { , Pn }] )
  ScriptError Begin(const std::vector<Token>& tokens, LONG line) {
    if (tokens.size() < 2 || !IsName(tokens[1])) {
      return SyntaxError(u"expected a function name after 'Function'", line);
    }
    const std::u16string_view name = tokens[1].text;
    // Names are compared in upper case, so "Label" and "LABEL" clash. The set covers only the code
    // of this one compilation.
    if (!names_.insert(com::ToUpper(name)).second) {
      return SyntaxError(u"the function '" + std::u16string(name) + u"' is defined twice", line);
    }
    OpenProcedure open;
    open.procedure.name = name;
    open.procedure.line = line;
    // The function's own name goes in first and so takes number 0, ahead of the parameters. It
    // also makes a parameter of the same name a duplicate.
    open.variables.Declare(name);
    size_t at = 2;
    if (at >= tokens.size() || !tokens[at].Is(u'(')) return SyntaxError(u"expected '('", line);
    ++at;
    // An empty list skips the loop with the position on ")", just where the loop leaves it after
    // the last parameter. The check for the end of the line relies on this.
    const bool empty = at < tokens.size() && tokens[at].Is(u')');
    while (!empty) {
      if (at >= tokens.size() || !IsName(tokens[at])) {
        return SyntaxError(u"expected a parameter name", line);
      }
      if (!open.variables.Declare(tokens[at].text)) {
        return SyntaxError(u"the name '" + std::u16string(tokens[at].text) + u"' is used twice",
                           line);
      }
      ++open.procedure.parameterCount;
      ++at;
      if (at < tokens.size() && tokens[at].Is(u')')) break;
      if (at >= tokens.size() || !tokens[at].Is(u',')) {
        return SyntaxError(u"expected ',' or ')'", line);
      }
      // After a comma the loop demands another name, so "(A,)" is refused.
      ++at;
    }
    if (at + 1 != tokens.size())
      return SyntaxError(u"expected the end of the line after ')'", line);
    open_.emplace(std::move(open));
    return NoFault();
  }

  // End Function
  ScriptError Finish(const std::vector<Token>& tokens, LONG line) {
    if (tokens.size() < 2 || !IsKeyword(tokens[1], kFunction)) {
      return SyntaxError(u"expected 'Function' after 'End'", line);
    }
    if (tokens.size() > 2) return SyntaxError(u"expected the end of the line", line);
    // Names can be checked only now, because any line up to this one could still have assigned
    // them.
    if (ScriptError fault = open_->variables.CheckDefined(); fault.Failed()) return fault;
    open_->procedure.variableNames = open_->variables.TakeNames();
    compiled_.push_back(std::move(open_->procedure));
    // Closing the function is what allows the next line to begin another one.
    open_.reset();
    return NoFault();
  }

  // NAME = expression
  ScriptError Assign(const std::vector<Token>& tokens, LONG line) {
    if (!IsName(tokens[0])) return SyntaxError(u"expected a name to assign to", line);
    if (tokens.size() < 2 || !tokens[1].Is(u'=')) {
      return SyntaxError(u"expected '=' after '" + std::u16string(tokens[0].text) + u"'", line);
    }
    Assignment assignment;
    assignment.line = line;
    // The target is entered before its expression is compiled, so "X = X + 1" counts as defined
    // even when X appears nowhere else.
    assignment.target = open_->variables.ForAssignment(tokens[0].text);
    // The expression starts at token 2, after the name and "=". With nothing there, the compiler
    // reports the missing expression itself.
    ExpressionCompiler expression(tokens, 2, line, &open_->procedure, &open_->variables,
                                  &assignment.expression);
    if (ScriptError fault = expression.CompileToEnd(); fault.Failed()) return fault;
    open_->procedure.body.push_back(std::move(assignment));
    return NoFault();
  }

  std::optional<OpenProcedure> open_;
  std::vector<Procedure> compiled_;
  std::unordered_set<std::u16string> names_;
};

}  // namespace

// A new compiler for each call means that no open function or known name carries over from earlier
// code.
ScriptError Compile(std::u16string_view code, std::vector<Procedure>* procedures) {
  return CodeCompiler().Compile(code, procedures);
}

}  // namespace components::script
