# Each person-level test's limit: three times its measured run, never under two minutes. Read by CTest
# after the discovered tests, so the names exist; a parameterised test's name ends in its parameter.
set_tests_properties(FilesByHand.OpenAMidiFileExportWavAndMusicXml PROPERTIES TIMEOUT 120)
set_tests_properties(PatternByHand.TypeListenWriteAsTracksUndo PROPERTIES TIMEOUT 120)
set_tests_properties(ProjectByHand.DrawPlayUndoSaveQuitReopen PROPERTIES TIMEOUT 180)
set_tests_properties(PracticeByHand.HearPlayHintWriteARestExportAndLeave PROPERTIES TIMEOUT 180)
set_tests_properties(StageByHand.PlayEditBackPlayInsertTheTake PROPERTIES TIMEOUT 120)
set_tests_properties(TranscribeByHand.PickASungLineAnalyseAndReplaceThePiano PROPERTIES TIMEOUT 120)
set_tests_properties("Looks/EveryTool.OpensAndClosesWithEscape/ChineseDark  # GetParam() = ChineseDark" PROPERTIES TIMEOUT 135)
set_tests_properties("Looks/EveryTool.OpensAndClosesWithEscape/EnglishLight  # GetParam() = EnglishLight" PROPERTIES TIMEOUT 135)
set_tests_properties(HostileByHand.AnEndlessPatternFileIsRefusedAndTheWindowAnswersMeanwhile PROPERTIES TIMEOUT 120)
set_tests_properties(UpdateByHand.CheckDownloadScheduleCancel PROPERTIES TIMEOUT 120)
set_tests_properties(RigByHand.AddBypassDoneUndoAtOnce PROPERTIES TIMEOUT 120)
set_tests_properties(PedalboardByHand.AddSwitchTurnUndoAndSaveAPreset PROPERTIES TIMEOUT 120)
