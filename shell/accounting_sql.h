#pragma once
// The conditions that say which rows of the accounting database are the municipality's health
// figures: the budget accounts and records, function 10, revenue outside the 9510 group, deductions
// apart from FUNDEB. The run's queries, the conferência's and the relationship editor's lists are made
// of these pieces, so that a rule is written once. They are macros (t: the table's alias in the query)
// so that the texts made of them stay compile-time constants.

// A budget row of table alias t (revenue accounts, expense records), not an extra-budgetary one.
#define SIOPS_SQL_BUDGET(t) "(" t ".EXTRA = 'N')"
// The following year's expense: every record that is not extra-budgetary.
#define SIOPS_SQL_NOT_EXTRA(t) "(NOT " t ".EXTRA = 'S')"
// Health: function 10.
#define SIOPS_SQL_HEALTH(t) "(" t ".FUNCAO LIKE '10%')"
// Revenue outside the 9510 group.
#define SIOPS_SQL_NOT_9510(t) "(SUBSTRING(" t ".CODRE FROM 1 FOR 4) <> '9510')"
// A deduction (D, RECORC_DEDUCOES) of the revenue, and one of FUNDEB (references 95.. and 97..).
#define SIOPS_SQL_DEDUCTION "((NOT D.CODRE_REF LIKE '95%') AND (NOT D.CODRE_REF LIKE '97%'))"
#define SIOPS_SQL_FUNDEB "((D.CODRE_REF LIKE '95%') OR (D.CODRE_REF LIKE '97%'))"
