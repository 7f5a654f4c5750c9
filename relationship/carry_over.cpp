/*
 * Builds the plan for carrying each account's SIOPS code from the current year's table into the
 * following year's table, matching rows by account code with trailing spaces ignored.
 * planCarryOver first indexes the current table by account, then checks each chosen row of the
 * following table against that index and a ValidCodeIndex over the code table. Each row gets one
 * CarryProposal with an outcome and, when refused, a reason. count and group then read the
 * finished plan by outcome, and carryOutcomeName gives each outcome's display text.
 */
#include "relationship/carry_over.h"

#include <algorithm>
#include <unordered_map>

#include "relationship/messages.h"

namespace siops {

const char* carryOutcomeName(CarryOutcome outcome) {
    switch (outcome) {
        case CarryOutcome::Copy:
            return msg::kCarryOutcomeCopy;
        case CarryOutcome::AlreadyEqual:
            return msg::kCarryOutcomeEqual;
        case CarryOutcome::Different:
            return msg::kCarryOutcomeDifferent;
        case CarryOutcome::NotAccepted:
            return msg::kCarryOutcomeNotAccepted;
        case CarryOutcome::NoCounterpart:
            return msg::kCarryOutcomeNoCounterpart;
        case CarryOutcome::NoCurrentCode:
            return msg::kCarryOutcomeNoCurrentCode;
    }
    // Reached only for a value outside the listed enumerators, which then gets an empty name.
    return "";
}

std::size_t CarryOverPlan::count(CarryOutcome outcome) const {
    return static_cast<std::size_t>(
        std::count_if(proposals.begin(), proposals.end(),
                      [outcome](const CarryProposal& p) { return p.outcome == outcome; }));
}

// The pointers point into proposals, so they hold only while the plan lives and its vector is not
// changed.
std::vector<const CarryProposal*> CarryOverPlan::group(CarryOutcome outcome) const {
    std::vector<const CarryProposal*> out;
    for (const CarryProposal& p : proposals)
        if (p.outcome == outcome) out.push_back(&p);
    return out;
}

const char* carryOverCodeTable(RelationshipMode mode) {
    return mode == RelationshipMode::Revenue ? kRevenueCodeTable6 : kExpenseCodeTable6;
}

// Only trailing spaces are dropped, so "3.1 " and "3.1" give one key while leading spaces still
// count; the view refers to the caller's characters.
std::string_view accountKey(std::string_view code) {
    while (!code.empty() && code.back() == ' ') code.remove_suffix(1);
    return code;
}

namespace {

// A code as it stands in a grid table: "" for NULL or blanks only.
std::string codeText(const Value& v) { return isEmptyCode(v) ? std::string() : asText(v); }

// Why a code fails the valid-code test: no row of the table begins with it, or only headings do.
std::string refusal(const MemTable& codeTable, const std::string& code, const std::string& tableName) {
    // This is a prefix test: code "12" against a row "1201" counts as found, which gives the
    // heading message; only when no row starts with the code is it reported as absent.
    const int codigo = codeTable.field("CODIGO");
    for (std::size_t r = 0; r < codeTable.rowCount(); ++r)
        if (asText(codeTable.value(r, codigo)).rfind(code, 0) == 0)
            return msg::carryHeadingInTable(tableName);
    return msg::carryNotInTable(tableName);
}

}  // namespace

CarryOverPlan planCarryOver(RelationshipMode mode, const MemTable& current, const MemTable& following,
                            const std::vector<std::size_t>& followingRows, const MemTable& codeTable6,
                            const std::string& codeTableName) {
    const bool revenue = mode == RelationshipMode::Revenue;
    const char* accountName = revenue ? "CODRE" : "CATEC";
    const char* nameName = revenue ? "NOMRE" : "NOME";
    const char* keyName = revenue ? "FICHA" : "CATEC";

    // The current year's code by account code: the first account of that code in the table's order.
    const int curAccount = current.field(accountName), curCode = current.field("CONTA_SIOPS_2016");
    std::unordered_map<std::string, std::string> currentCodes;
    currentCodes.reserve(current.rowCount());
    for (std::size_t r = 0; r < current.rowCount(); ++r)
        currentCodes.emplace(std::string(accountKey(asText(current.value(r, curAccount)))),
                             codeText(current.value(r, curCode)));

    const ValidCodeIndex valid(codeTable6);
    const int account = following.field(accountName), name = following.field(nameName),
              key = following.field(keyName), code = following.field("CONTA_SIOPS_2016");
    CarryOverPlan plan;
    plan.mode = mode;
    plan.codeTable = codeTableName;
    plan.proposals.reserve(followingRows.size());
    // Proposals keep the order of followingRows, one per entry, duplicates included.
    for (std::size_t row : followingRows) {
        CarryProposal p;
        p.followingRow = row;
        p.key = asText(following.value(row, key));
        p.account = asText(following.value(row, account));
        p.name = asText(following.value(row, name));
        p.followingCode = codeText(following.value(row, code));
        // The following row's account goes through the same trimming as the index keys, so padding
        // differences between the two years still match.
        const auto found = currentCodes.find(std::string(accountKey(p.account)));
        if (found == currentCodes.end()) {
            p.outcome = CarryOutcome::NoCounterpart;
        } else {
            p.currentCode = found->second;
            // Order matters: a blank current code is NoCurrentCode even when the following code is
            // blank too; equality comes before validity, so an invalid code that already matches
            // is AlreadyEqual, not NotAccepted.
            if (p.currentCode.empty()) {
                p.outcome = CarryOutcome::NoCurrentCode;
            } else if (p.currentCode == p.followingCode) {
                p.outcome = CarryOutcome::AlreadyEqual;
            } else if (!valid.passes(p.currentCode)) {
                // Never carried, not even over a different code.
                p.outcome = CarryOutcome::NotAccepted;
                p.reason = refusal(codeTable6, p.currentCode, codeTableName);
            } else {
                // A valid code goes to Copy over a blank following code ("" → "3.1.2"), and to
                // Different when the following year already has another code.
                p.outcome = p.followingCode.empty() ? CarryOutcome::Copy : CarryOutcome::Different;
            }
        }
        plan.proposals.push_back(std::move(p));
    }
    return plan;
}

}  // namespace siops
