# Tests that drive a script to the worker's memory limit (2 GiB each) take turns, so a parallel run does
# not hold several such workers at once. Read by CTest after the discovered tests, so the names exist.
set_tests_properties(ScriptWorker.HostileScriptsEndWithinTheirLimits ScoreScript.RunawayScripts
                     ScriptPanelTest.HostileScriptsEndWithinTheirAllowanceAndChangeNothing
                     HostileInput.HostileScriptsEndWithinTheirAllowance PROPERTIES RESOURCE_LOCK script_memory)
