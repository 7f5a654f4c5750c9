"""The desktop program as a person uses it: each scenario starts siops-nuva on a desktop of its own
(desktop_session.py), acts with real keys and reads what is on the screen through the
accessibility tree. A failing step keeps a screenshot. Run inside a session bus:

    dbus-run-session -- python3 tests/desktop/test_desktop.py BIN_DIR SHOTS_DIR [SCENARIO...]
"""

import os
import sys
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop_session import Session, StepFailed  # noqa: E402

MAIN_TITLE = "Ruziziz ar Uvoduriv - SIOPS"


def demo_installation(s):
    folder = os.path.join(s.work, "inst")
    s.siops("demo", folder)
    return folder + "/"


def remember(s, folder):
    settings = os.path.join(s.home, ".config", "siops-nuva")
    os.makedirs(settings, exist_ok=True)
    with open(os.path.join(settings, "instalacao.ini"), "w") as f:
        f.write("[Instalacao]\nPasta=%s\n" % folder)


def main_window_on(s, year, user):
    """The main window active and showing the installation's year and the user in its status bar."""
    def shown():
        title = s.active_title() or ""
        if not title.startswith(MAIN_TITLE):
            return False
        texts = s.texts()
        return year in texts and ("Usuário: " + user) in texts
    return shown


def no_error_box(s):
    for w in s.windows():
        name = w.name or ""
        if name in ("Erro na Configuração", "Erro na Base de Dados"):
            raise StepFailed("an error box: %s: %s" % (name, " / ".join(t for t in s.texts(w) if t)))


def scenario_accounting_modules_start_opens_the_remembered_installation(s):
    """Started as the accounting module starts it (siops-nuva NUVA joao, the program in a folder
    without NUVA.INI), the installation chosen last time opens: no "Erro na Configuração"."""
    remember(s, demo_installation(s))
    s.start("NUVA", "joao")
    try:
        s.wait(main_window_on(s, "2016", "joao"), "the main window on the remembered installation")
    finally:
        no_error_box(s)


def selected_rows(table):
    """The cells' texts of each selected row of a table (its accessible table interface)."""
    t = table.queryTable()
    return [[t.getAccessibleAt(r, c).name for c in range(t.nColumns)] for r in t.getSelectedRows()]


def scenario_conference_opens_the_editor_on_the_account(s):
    """The conferência's finding, its account chosen by the keyboard (the list opened with "*", the
    account typed, Enter): the relationship editor opens with that account selected."""
    inst = demo_installation(s)
    s.siops("--config-dir", inst, "gerar", "--bimestre", "6", "--ibge", "221100", "--versao", "3.1.2",
            "--saida", s.work + "/")
    s.start("--config-dir", inst)
    open_generation_window(s)
    s.key("alt+Down", "End", "Return")  # the 6th bimester, picked from the opened list
    s.click(s.find(lambda a: a.getRoleName() == "push button" and a.name == "Conferir"))
    s.wait(lambda: s.active_title() == "SIOPS - Conferência", "the conferência", 90)
    # The findings' list: the year's findings opened ("*"), then down to the account under the
    # title-code warning (the demo's 1248 111299000001, the eleventh line below the year's).
    s.key("Tab", "Home", "asterisk")
    s.key(*["Down"] * 11)
    s.screenshot("account-chosen")
    s.key("Return")
    s.wait(lambda: s.active_title() not in (None, "SIOPS - Conferência"), "the relationship editor", 60)
    grid = s.wait(lambda: s.find(lambda a: a.getRoleName() == "table" and "2016" in (a.name or "")),
                  "the editor's grid of 2016")
    rows = s.wait(lambda: selected_rows(grid), "a selected row in the editor")
    if len(rows) != 1 or "1248" not in rows[0] or "111299000001" not in rows[0]:
        raise StepFailed("the editor's selected row is %r, not the account 1248 111299000001" % rows)
    # The editor closed (Esc, nothing changed): the conferência is in front again, not the main window.
    s.key("Escape")
    s.wait(lambda: s.active_title() == "SIOPS - Conferência", "the conferência in front after the editor")


def open_generation_window(s):
    s.wait(lambda: (s.active_title() or "").startswith(MAIN_TITLE), "the main window")
    s.click(s.wait(lambda: s.find(lambda a: a.getRoleName() == "push button" and a.name == "SIOPS BASE 2016"),
                   "the generation's button"))
    s.wait(lambda: "BIMESTRAL]" in (s.active_title() or ""), "the generation window")


def scenario_quitting_with_the_generation_window_open_asks(s):
    """Alt+F4 with the generation window open asks, as Esc does; "Não" keeps the program."""
    s.start("--config-dir", demo_installation(s))
    open_generation_window(s)
    s.key("alt+F4")
    s.wait(lambda: s.active_title() == "Atenção" and
           "A janela de geração está aberta. Deseja sair do programa?" in s.texts(), "the question")
    s.key("alt+n")  # Não
    s.wait(lambda: "BIMESTRAL]" in (s.active_title() or ""), "the generation window still open")
    if s.app_process.poll() is not None:
        raise StepFailed("the program ended")


SCENARIOS = {name[len("scenario_"):]: f for name, f in sorted(globals().items()) if name.startswith("scenario_")}


def main():
    bin_dir, shots_dir = sys.argv[1], sys.argv[2]
    chosen = sys.argv[3:] or list(SCENARIOS)
    failed = []
    for name in chosen:
        s = Session(bin_dir, shots_dir, name)
        try:
            SCENARIOS[name](s)
            print("PASS  %s" % name, flush=True)
        except Exception as e:
            shot = s.screenshot("failed")
            detail = str(e) if isinstance(e, StepFailed) else traceback.format_exc()
            print("FAIL  %s\n      step: %s\n      %s\n      screenshot: %s" % (name, s.step, detail, shot),
                  flush=True)
            failed.append(name)
        finally:
            s.close()
    print("%d of %d scenarios passed" % (len(chosen) - len(failed), len(chosen)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
