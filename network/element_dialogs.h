#pragma once
// The logic behind the reaction and compound dialogs, without widgets: what each control shows for
// a reaction or compound of the open network (model to dialog), how the edited controls are stored
// back (dialog to model), the Cleland letter codec, the rate classes and the enabling rules of the
// flux-constraint controls.
//
// Dialog to model stores the fields in a fixed order; a number field that does not hold a number
// throws ConversionError at that field, so the fields before it keep their new values and the
// later ones are not stored.

#include <array>
#include <string>
#include <vector>

// ---- Cleland letters ------------------------------------------------------------------------------
// The letter of a Cleland index (-3 "C", -2 "B", -1 "A", 0 "X", 1 "P", 2 "Q", 3 "R", 4 "I", 5 "J",
// 6 "K"); '\0' for an index outside -3..6.
char ClelandLetter(int index);
// The index a letter sets: true with *index set for A, B, C, P, Q, R, I, J, K, X and a blank; false
// for any other character (the stored index is then left).
bool ClelandIndexOfLetter(char letter, int* index);
// The letters of compound c, one per reaction 1..ReactionCountCopy. A stored index of 1 or more is
// first given the sign of the compound's coefficient there, and stored back.
std::string ClelandLettersOfCompound(int compound);
// Stores the indexes of compound c from its letters; a position past the text's end sets 0.
void StoreClelandLetters(int compound, const std::string& letters);

// ---- Rate classes -----------------------------------------------------------------------------------
inline constexpr std::array<const char*, 5> kRateClassItems = {"Very slow (Parameter)", "Slow", "Normal",
                                                               "Fast", "Very fast"};
// The item shown for a stored value (-1: none, for a negative value).
int RateClassItem(double value);
// The value an item stands for.
double RateClassValue(int item);

// ---- Enabling rules ---------------------------------------------------------------------------------
struct ReactionConstraintEnabling {
  bool equals, equalsValue, low, lowValue, up, upValue;
};
ReactionConstraintEnabling ReactionConstraintRules(bool equalsTicked, bool lowTicked, bool upTicked);

struct CompoundExchangeEnabling {
  bool equalsTicked;  // "Free direction" unticks "Equals"
  bool equals, equalsValue, low, lowValue, up, upValue, direction, minusLabel;
};
// direction item: 0 "Outcoming", 1 "Incoming", 2 "Free direction", -1 none.
CompoundExchangeEnabling CompoundExchangeRules(bool exchange, int directionItem, bool equalsTicked,
                                               bool lowTicked, bool upTicked);

// ---- Reaction dialog ----------------------------------------------------------------------------------
struct ReactionDialogValues {
  std::string internalId;     // PanelID105
  std::string name;           // EditID1212
  std::string locationId;     // EditID102
  int locationItem = -1;      // ComboBox3
  int rateLawItem = -1;       // ComboBox4
  std::string organismId;     // EditID110
  std::string organism;       // ComboBox5's place: the stored index as a number
  std::string sequence;       // Seq
  std::string ecoli;          // Ecoli
  int similarityItem = -1;    // ComboBox6
  bool fast = false;          // Fastreaction
  std::string concentration;  // EditID1213
  bool knockout = false;      // CheckBox1
  std::string varnelName;     // Edit3
  std::string evidence;       // Edit8
  int evidenceItem = -1;      // ComboBox7
  bool useUserLaw = false;    // CheckBox2
  std::string formula;        // Memo1
  std::string parameter;      // Edit11
  std::string regulator;      // Edit10
  std::string mechanismId;    // EditID109
  int mechanismItem = -1;     // ComboBox1
  std::string substrates;     // Edit1
  std::string products;       // Edit2
  std::string reverseId;      // Edit6
  std::string externalId;     // Edit7
  bool useEqual = false;      // CheckBox3
  std::string equal;          // Edit9
  bool useLow = false;        // CheckBox4
  std::string low;            // Edit12
  bool useUp = false;         // CheckBox5
  std::string up;             // Edit13
  std::string objective;      // Edit14
  std::string ecIndex;        // EditID101
};

inline constexpr int kMechanismItems = 80;
// The 80 items of the mechanism list, '[n],"name"'.
const std::array<std::string, kMechanismItems>& MechanismListItems();
inline constexpr std::array<const char*, 8> kEvidenceCodes = {"NAS", "TAS", "IEP", "IDA",
                                                              "IEA", "IPI", "IGI", "ISS"};

// The controls' contents for reaction r (1..N1 within the store). The substrate and product names
// are filled only while the message log option (RunFlags.Logging) is on.
ReactionDialogValues ReactionToDialog(int reaction);
// Stores the values into reaction r in the dialog's order. An organism the dialog cannot show
// keeps the stored number; a mechanism it cannot show (no item chosen) is stored as -1. False when r is not a
// reaction of the store.
bool DialogToReaction(int reaction, const ReactionDialogValues& values);

// ---- Compound dialog ----------------------------------------------------------------------------------
struct CompoundDialogValues {
  std::string internalId;                // PanelID105
  std::string name;                      // EditID1212
  std::string variableName;              // Edit4
  std::string concentration;             // EditID1213
  int rateClassItem = -1;                // ComboBox3
  std::string clientId;                  // EditID101
  std::string locationId;                // EditID102
  int locationItem = -1;                 // ComboBox2
  std::string cleland;                   // EditID119
  std::string mpwId;                     // Edit1
  std::string mpwLocation;               // Edit2
  std::string mpwName;                   // Edit3
  std::string yields;                    // Memo1
  std::vector<std::string> asSubstrate;  // ListBox1
  std::vector<std::string> asProduct;    // ListBox2
  bool exchange = false;                 // CheckBox1
  int directionItem = -1;                // RadioGroup1
  bool useEqual = false;                 // CheckBox3
  std::string equal;                     // Edit9
  bool useLow = false;                   // CheckBox4
  std::string low;                       // Edit12
  bool useUp = false;                    // CheckBox5
  std::string up;                        // Edit13
  std::string objective;                 // Edit11
  std::string biomass;                   // Edit8
  std::string maintenance;               // Edit10
  // The model variables, while the model text is compiled (empty otherwise).
  std::string xName;          // Edit5
  std::string xValue;         // Edit6
  std::string variableValue;  // Edit7
};

CompoundDialogValues CompoundToDialog(int compound);
bool DialogToCompound(int compound, const CompoundDialogValues& values);
