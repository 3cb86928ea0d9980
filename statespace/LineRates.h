// The form of the flat state level's rates (RateForm.h) and, in the coded
// form, the table of the chain's distinct rates that the codes index. The
// rates themselves lie in the chunks of LineStorage, which also decides the
// form as the entries arrive.
#pragma once

#include "statespace/CodeTable.h"
#include "statespace/RateForm.h"

class LineRates {
 public:
  RateForm form() const { return form_; }
  bool coded() const { return form_ == RateForm::Coded; }

  // The chain's distinct rates; the code of a rate indexes it. Empty in the
  // double form.
  CodeTable<double>& table() { return table_; }
  const CodeTable<double>& table() const { return table_; }

  // From now on the double form: the caller has moved every rate into
  // doubles.
  void becomeDoubles() {
    form_ = RateForm::Doubles;
    table_.clear();
  }

 private:
  RateForm form_ = RateForm::Coded;
  CodeTable<double> table_;
};
