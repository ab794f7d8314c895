-- Run by ardour7-lua: a fresh session with one MIDI track per plug-in format, then saved: what Ardour stores
-- of each format's state, for the compatibility corpus. The LV2 is given the preset CORPUS (the corpus'
-- reference state, installed as an LV2 preset bundle); the VST3 has four sound parameters moved as a user
-- would (Ardour 7 headless hangs loading a VST3 preset from Lua: its load waits on a GUI run loop).
-- arguments: SESSION_DIR LV2_URI VST3_UID
local dir, uri, uid = arg[1], arg[2], arg[3]
AudioEngine:set_backend("JACK", "", "")
local s = create_session(dir, "corpus", 48000)
if not s then print("ERROR no session") return end
print("STAGE session")
io.stdout:flush()

for _, f in ipairs({ { "LV2", uri, ARDOUR.PluginType.LV2 }, { "VST3", uid, ARDOUR.PluginType.VST3 } }) do
	local pi = ARDOUR.LuaAPI.new_plugin_info(f[2], f[3])
	if pi:isnil() then print("ERROR Ardour does not know " .. f[2]) return end
	local t = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1), ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2),
		true, pi, nil, nil, 1, f[1], ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false):front()
	local inst = t:the_instrument()
	if inst:isnil() then print("ERROR the " .. f[1] .. " plug-in did not load") return end
	local plugin = inst:to_insert():plugin(0)
	if f[1] == "LV2" then
		local preset = plugin:preset_by_label("CORPUS")
		if not preset or not plugin:load_preset(preset) then print("ERROR the preset CORPUS did not load into the LV2") return end
		print("PRESET LV2 CORPUS")
	else
		local movidos = 0
		for i = 0, plugin:parameter_count() - 1 do
			local nome = plugin:parameter_label(i)
			if nome == "Bateria" or nome == "Brilho" or nome == "Eco" or nome == "Volume" then
				-- these four run from 0 to 1
				local v = 0.2 + 0.15 * movidos
				ARDOUR.LuaAPI.set_processor_param(inst, i, v)
				print(string.format("PARAM VST3 %s %d %f", nome, i, v))
				movidos = movidos + 1
			end
		end
		if movidos ~= 4 then print("ERROR the VST3's parameters were not found") return end
	end
end
sleep(1)
Session:save_state("")
print("STAGE done")
