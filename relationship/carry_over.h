#pragma once
// Carrying the current year's relationships into the following year's accounts: for each account
// (revenue) or category (expense) of the following year's table, what its code would become if the
// current year's code of the account of the same code were carried over. The code carried must be
// one that the 6th bimester's following-year pass can find: it is tried with the valid-code test
// against the "_6" code table of the kind. No database here: the relationship model hands in the two
// year tables and applies the plan as pending changes of the following year's tab.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "relationship/code_table.h"
#include "relationship/relationship_rules.h"
#include "shell/mem_table.h"

namespace siops {

// What becomes of one following-year account, in the order the plan lists the groups.
enum class CarryOutcome {
    Copy,           // no code yet; the current year's code passes: it is copied
    AlreadyEqual,   // the same code on both sides
    Different,      // both have codes and they differ: changed only when the user asks
    NotAccepted,    // the current year's code fails the test against the "_6" table: not copied
    NoCounterpart,  // no account of the same code in the current year
    NoCurrentCode,  // the current year's account has no code: nothing to carry
};
inline constexpr std::array<CarryOutcome, 6> kCarryOutcomes = {
    CarryOutcome::Copy,        CarryOutcome::AlreadyEqual,  CarryOutcome::Different,
    CarryOutcome::NotAccepted, CarryOutcome::NoCounterpart, CarryOutcome::NoCurrentCode};

// The group's name as the preview and the command line show it.
const char* carryOutcomeName(CarryOutcome outcome);

struct CarryProposal {
    CarryOutcome outcome = CarryOutcome::NoCounterpart;
    std::size_t followingRow = 0;  // physical row of the following year's table
    std::string key;               // FICHA (revenue, as text) or CATEC (expense) of that row
    std::string account;           // CODRE or CATEC
    std::string name;              // NOMRE or NOME
    std::string currentCode;       // "" when none (or no counterpart)
    std::string followingCode;     // "" when none
    std::string reason;            // NotAccepted: why the code is refused
};

struct CarryOverPlan {
    RelationshipMode mode = RelationshipMode::Revenue;
    std::string codeTable;  // the "_6" table's file name
    int currentYear = 0;
    std::vector<CarryProposal> proposals;  // the following year's table order

    std::size_t count(CarryOutcome outcome) const;
    // The proposals of one group, in table order.
    std::vector<const CarryProposal*> group(CarryOutcome outcome) const;
};

// The "_6" code table of the mode: the one the 6th bimester's following-year pass walks.
const char* carryOverCodeTable(RelationshipMode mode);

// An account code as the comparison sees it: trailing blanks do not count (as in the database's own
// comparison of texts); quotes, "%" and "_" are plain characters.
std::string_view accountKey(std::string_view code);

// The plan over the two years' tables (the editor's grid tables: CONTA_SIOPS_2016 and CODRE, FICHA,
// NOMRE or CATEC, NOME). The current year's account of the same code is the first one in the current
// table's row order. The following year's proposals come in the order of followingRows (the tab's
// order). codeTable6 is the loaded "_6" table, for the test and the reasons.
CarryOverPlan planCarryOver(RelationshipMode mode, const MemTable& current, const MemTable& following,
                            const std::vector<std::size_t>& followingRows, const MemTable& codeTable6,
                            const std::string& codeTableName);

}  // namespace siops
