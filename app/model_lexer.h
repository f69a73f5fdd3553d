#pragma once
// Highlighting of the model language in the text windows: keywords, names (with their index
// suffix, as in "X[12]"), numbers, operators, the three comment forms ("//", "/* */", "<? ?>") and
// the section marks "<?NB?>" / "<?NE?>" that generated texts carry.

#include <Qsci/qscilexercustom.h>

class ModelLexer : public QsciLexerCustom {
  Q_OBJECT

 public:
  enum Style { Default = 0, Comment, Keyword, Name, Number, Operator, SectionMark };

  explicit ModelLexer(QObject* parent = nullptr);
  const char* language() const override { return "Model"; }
  QString description(int style) const override;
  void styleText(int start, int end) override;
};
