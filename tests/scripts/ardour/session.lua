-- Run by ardour7-lua: a fresh session at 120 BPM 4/4 with one MIDI track per plug-in, each recorded by an
-- audio track fed from its outputs, rolled from 0 for 8 bars and a little more.
-- arguments: SESSION_DIR SECONDS LABEL|LV2|URI LABEL|VST3|NAME-OR-UID ...
-- prints STAGE lines as it goes, HALTED <stage> if the engine stops under it, RECORDED lines at the end.
local dir, seconds = arg[1], tonumber(arg[2])
local t0 = ARDOUR.LuaAPI.monotonic_time()

local function stage(name)
	print(string.format("STAGE %s %.2f s", name, (ARDOUR.LuaAPI.monotonic_time() - t0) / 1e6))
	io.stdout:flush()
end

local function running(name)
	if AudioEngine:running() then return true end
	print("HALTED " .. name)
	io.stdout:flush()
	return false
end

AudioEngine:set_backend("JACK", "", "")
local s = create_session(dir, "check", 48000)
if not s then print("ERROR no session") return end
stage("session")
if not running("session") then return end
local rate = Session:nominal_sample_rate()

local tm = Temporal.TempoMap.fetch_writable()
tm:set_tempo(Temporal.Tempo(120, 120, 4), Temporal.timepos_t(0))
tm:set_meter(Temporal.Meter(4, 4), Temporal.timepos_t(0))
Temporal.TempoMap.update(tm)

-- Ardour connects new tracks from a thread of its own, and requests that two of its threads send to JACK at
-- once reach jackd mixed up ("Unknown request"), which then drops Ardour. So no auto-connected inputs, and
-- a pause for Ardour's own connections before ours.
local takes = {}
local i = 3
while arg[i] do
	local label, kind, id = arg[i]:match("^([^|]+)|([^|]+)|(.+)$")
	i = i + 1
	local pi = ARDOUR.LuaAPI.new_plugin_info(id, kind == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3)
	if pi:isnil() then print("ERROR Ardour does not know the " .. kind .. " plug-in " .. id) return end
	local midi = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1), ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2),
		true, pi, nil, nil, 1, label, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false):front()
	if midi:the_instrument():isnil() then print("ERROR the " .. kind .. " plug-in did not load") return end
	local rec = Session:new_audio_track(2, 2, nil, 1, "rec-" .. label, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false):front()
	print(string.format("TRACK %s %s latency %d", label, midi:the_instrument():name(), midi:signal_latency()))
	takes[#takes + 1] = { label = label, midi = midi, track = rec }
end
stage("plugins")
sleep(1)
for _, t in ipairs(takes) do
	for c = 0, 1 do
		local input = t.track:input():audio(c)
		input:disconnect_all()
		input:connect(t.midi:output():audio(c):name())
	end
	t.track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
end
stage("connected")
if not running("connected") then return end

Session:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
Session:maybe_enable_record(false)
sleep(1)
pcall(function() Session:reset_xrun_count() end)
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
local started = ARDOUR.LuaAPI.monotonic_time()
while Session:transport_sample() < seconds * rate do
	if not running("rolling") then return end
	if ARDOUR.LuaAPI.monotonic_time() - started > (seconds + 15) * 1e6 then
		print("ERROR the transport did not get past sample " .. Session:transport_sample())
		return
	end
	sleep(0.05)
end
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
stage("rolled")
-- JACK overruns while rolling, for the record: the takes are made inside Ardour's own cycle either way
local ok, xruns = pcall(function() return Session:get_xrun_count() end)
print("XRUNS while rolling: " .. (ok and tostring(xruns) or "unknown"))
-- let the butler write the captures out
local waited = 0
while (Session:transport_rolling() or Session:actively_recording()) and waited < 100 do
	sleep(0.05)
	waited = waited + 1
end
sleep(1)
if not running("stopped") then return end

for _, t in ipairs(takes) do
	for r in t.track:playlist():region_list():iter() do
		local ar = r:to_audioregion()
		for c = 0, ar:n_channels() - 1 do
			print(string.format("RECORDED %s %d %d %d %s", t.label, c, r:position():samples(), r:length():samples(),
				r:source(c):to_filesource():path()))
		end
	end
end
Session:save_state("")
stage("done")
